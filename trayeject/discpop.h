// What marks a running discpop and how its notification icon talks to it; also what its
// tests use to find and drive it.
#pragma once

namespace discpop {

// Window class name, window title and name of the global atom of a running copy.
inline constexpr char kName[] = "TALVOREN VRX-K210 Eject Tool";

// The notification icon's id (uID) and callback message (WM_APP + 1).
inline constexpr unsigned kIconId = 300;
inline constexpr unsigned kIconMessage = 0x8001;

// The icon's menu: a menu resource whose submenu 0 is shown.
inline constexpr char kMenuName[] = "MYTRAY";

}  // namespace discpop
