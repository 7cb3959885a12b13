/*
 * Follows one session from its start without records to the moment they are asked for, checking
 * listener counts, the current vibration object and the state dump on both sides of that call.
 */
#include "app/GameSession.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "app/SessionRecords.h"
#include "app/StateDump.h"
#include "engine/HeadlessHost.h"
#include "platform/Vibration.h"
#include "services/SoundManager.h"
#include "ui/UI_CoinsText.h"

namespace {

// The window's game plays for hours: unless a host asks for records, the session keeps no
// history of sounds, coin texts, analytics, toasts or vibrations.
TEST(GameSession, KeepsRecordsOnlyOnceAHostAsksForThem) {
    app::GameSession session(testsupport::ShippedContent(), {});
    session.Start(false);
    engine::HeadlessHost host(session.World());
    host.StepFrames(2);
    ASSERT_TRUE(ui::UI_CoinsText::Instance);
    ui::UI_CoinsText::Instance->Spawn({0, 0, 10}, "15K");

    EXPECT_EQ(session.Records(), nullptr);
    EXPECT_EQ(session.AnalyticsLog(), nullptr);
    // Addresses are compared because the question is which object is current: the session's own
    // one takes over only when records are kept.
    EXPECT_NE(&platform::Vibration::Current(), &session.Vibration());
    EXPECT_EQ(services::SoundManager::Instance->played.ListenerCount(), 0u);
    EXPECT_EQ(ui::UI_CoinsText::Instance->requested.ListenerCount(), 0u);
    nlohmann::json dump = app::StateDump::Capture(session);
    EXPECT_TRUE(dump["sounds"].is_null());
    EXPECT_TRUE(dump["analytics"].is_null());
    EXPECT_TRUE(dump["coinTexts"]["shown"].is_null());
    EXPECT_EQ(dump["coinTexts"]["pooled"], 1) << "the scene's own state is dumped all the same";

    // Asked for later, the records start then.
    session.KeepRecords();
    // Called a second time on purpose: the listener count of 1 below shows that a repeated call
    // does not subscribe again, which would record each sound twice.
    session.KeepRecords();
    ASSERT_NE(session.Records(), nullptr);
    EXPECT_EQ(services::SoundManager::Instance->played.ListenerCount(), 1u);
    ui::UI_CoinsText::Instance->Spawn({0, 0, 10}, "30K");
    // Only the second text is listed. The "15K" spawned before the records began is not added
    // afterwards.
    EXPECT_EQ(app::StateDump::Capture(session)["coinTexts"]["shown"], nlohmann::json{"30K"});
    EXPECT_EQ(&platform::Vibration::Current(), &session.Vibration());
}

}  // namespace
