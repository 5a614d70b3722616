// Resource ids of discpop, shared by discpop.rc and the code.
#pragma once

#define IDI_DISCPOP 103  // the notification icon
#define IDM_EJECT 201    // menu "MYTRAY": Eject
#define IDM_EXIT 202     // menu "MYTRAY": Exit
