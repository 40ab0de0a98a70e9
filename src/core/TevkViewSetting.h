#pragma once

// Camera and build-plate constants of the 3D views. Camera distances are in scene units; the
// banner threshold is the largest camera distance at which the build-plate indicator shows;
// pan interval and margins are in millimetres of the build plate.
namespace TevkViewSetting {
constexpr int VIEW_INIT_TORVU_SERIES = 1000;
constexpr int VIEW_INIT_TORVUPIRL_SERIES = 780;
constexpr int VIEW_INIT_KDUNL_13_WENO = 1200;
constexpr int VIEW_INIT_KDUNL_15 = 1300;
constexpr int VIEW_INIT_KDUNL_23 = 1600;
constexpr int VIEW_MAX = 3500;
constexpr int VIEW_MIN = 18;
constexpr float GAMMA_FACTOR = 2.0f;
constexpr int BANNER_THRESHOLD_TORVU_SERIES = 1200;
constexpr int BANNER_THRESHOLD_TORVU_PIRL_SERIES = 900;
constexpr int BANNER_THRESHOLD_KDUNL_13_WENO = 1400;
constexpr int BANNER_THRESHOLD_KDUNL_15 = 1500;
constexpr int BANNER_THRESHOLD_KDUNL_23 = 1800;
constexpr float PAN_INTERVAL = 10.0f;
constexpr float PAN_MARGINX_TORVU_SERIES = 6.0f;
constexpr float PAN_MARGINY_TORVU_SERIES = 10.0f;
constexpr float PAN_MARGINX_TORVU_PIRL_SERIES = 4.02f;
constexpr float PAN_MARGINY_TORVU_PIRL_SERIES = 10.48f;
constexpr float PAN_MARGINX_KDUNL_13_WENO = 6.88f;
constexpr float PAN_MARGINY_KDUNL_13_WENO = 2.62f;
constexpr float PAN_MARGINX_KDUNL_15 = 2.8f;
constexpr float PAN_MARGINY_KDUNL_15 = 7.2f;
constexpr float PAN_MARGINX_KDUNL_23 = 3.52f;
constexpr float PAN_MARGINY_KDUNL_23 = 8.23f;
} // namespace TevkViewSetting
