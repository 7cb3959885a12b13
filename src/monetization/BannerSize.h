#pragma once

namespace monetization {

// How wide a banner ad is drawn.
enum class BannerSize { Full = 0, Half = 1 };

}  // namespace monetization
