/*
 * Creation subscribes to the wallet and then writes the current balance once, so the label is
 * right before the first change arrives. Both paths end in Show, and destruction removes the
 * listener.
 */
#include "ui/CoinsLabel.h"

#include "core/GameData.h"
#include "core/Wallet.h"

namespace ui {

std::string CoinsLabel::Format(int32_t coins) {
    return core::GameData::Sortrn(static_cast<float>(coins));
}

void CoinsLabel::OnCreate() {
    m_wallet = &core::Wallet::Current();
    engine::Ref<CoinsLabel> self = this;
    // The callback holds a Ref, so a label that is gone is skipped.
    m_listener = m_wallet->changed.AddListener([self](int32_t coins) {
        if (CoinsLabel* l = self.Get()) {
            l->Show(coins);
        }
    });
    Show(m_wallet->Coins());
}

void CoinsLabel::OnDestroy() {
    if (m_wallet) {
        m_wallet->changed.RemoveListener(m_listener);
        m_wallet = nullptr;
    }
}

void CoinsLabel::Show(int32_t coins) {
    if (engine::Text* text = label.Get()) {
        text->text = Format(coins);
    }
}

}  // namespace ui
