// Resource ids of discpanel, shared by the resource scripts and the code.
// Both languages use the same ids.
#pragma once

// Dialog templates
#define IDD_ABOUTBOX        100
// Dialogs, icons and strings are numbered separately, so a value may recur across them: 102 is
// this dialog and also IDS_COUNTDOWN, and 128 is both IDR_MAINFRAME and IDS_MASTER. Within one
// kind, each number must stay unique.
#define IDD_DISCPANEL       102
#define IDD_STATUS          130
#define IDD_UTILITY         131
#define IDD_SETTING         137

// Icon
#define IDR_MAINFRAME       128

// System-menu commands
#define IDM_ABOUTBOX        0x0010
// OnSysCommand clears the low four bits before comparing, so a command id here must be a multiple
// of 16; 0x0021 would arrive as 0x0020 and open the help. It must also stay below 0xF000, where
// Windows' own system commands start.
#define IDM_HELP            0x0020

// Main window
#define IDC_DRIVE_BOX       1000
// The main dialog takes tab changes by this id, and reads the tab texts through it when drawing
// them.
#define IDC_TABS            1001
// Filled with IDS_NO_DRIVE at start-up when the scan finds no supported drive.
#define IDC_NO_DRIVE_TEXT   1051

// Setting page
#define IDC_QUIET_ON        1012
// This control, IDC_QUIET, IDC_PERFORMANCE and IDC_QUIET_ON share their numbers with their tooltip
// strings, so renumbering one means renumbering its IDS_TIP_ string too.
#define IDC_PERSISTENT_QUIET 1003
#define IDC_QUIET           1004
#define IDC_PERFORMANCE     1005
#define IDC_SAVE            1006
#define IDC_EXACTRIP_ON     1007
#define IDC_PERFECT         1008
#define IDC_MASTER          1009
#define IDC_REAL_TIME       1010
#define IDC_QUIET_GROUP     1037
#define IDC_EXACTRIP_GROUP  1044
#define IDC_EJECT_AT_POWER_ON 1081

// Status page
#define IDC_CLEAR           1013
#define IDC_INDICATOR       1022
#define IDC_SECTOR_COUNT    1046
#define IDC_SPARE_1063      1063
#define IDC_SPARE_1064      1064
#define IDC_GRADE_TEXT      1065
#define IDC_SPARE_GROUP     1068
#define IDC_SECTOR_CAPTION  1069
#define IDC_TIME_CAPTION    1070
#define IDC_SPARE_1071      1071
#define IDC_SPARE_1072      1072
#define IDC_SPARE_1073      1073
#define IDC_SPARE_1074      1074
#define IDC_SPARE_1075      1075
#define IDC_SPARE_1076      1076
#define IDC_SPARE_1077      1077
#define IDC_SPARE_1078      1078
#define IDC_HEADING         1079
#define IDC_TIME_CODE       1080

// Utility page
#define IDC_EJECT           1013
// IDC_EJECT has the same number, 1013, as IDC_CLEAR on the Status page. A control id needs to be
// unique only within its dialog, and the generated text tables key a control by its dialog as
// well.
#define IDC_FORCE_EJECT     1015
#define IDC_RUN             1026
#define IDC_RESULT_TEXT     1027
#define IDC_POWER_GROUP     1038
#define IDC_EJECT_GROUP     1039
#define IDC_SPARE_1041      1041
#define IDC_DEFAULTS        1043

// Strings
#define IDS_ABOUTBOX        101
// Holds a "%d" for the seconds left; a translation must keep it, or the number is not shown.
#define IDS_COUNTDOWN       102
#define IDS_QUIET_GROUP     122
#define IDS_PERSISTENT_QUIET 123
#define IDS_QUIET           124
#define IDS_PERFORMANCE     125
#define IDS_SAVE            126
#define IDS_PERFECT         127
#define IDS_MASTER          128
#define IDS_POWER_GROUP     130
#define IDS_RUN             131
#define IDS_EJECT_GROUP     132
#define IDS_FORCE_EJECT     133
#define IDS_TIP_EXACTRIP_ON 134
#define IDS_TIP_PERFECT     135
#define IDS_TIP_MASTER      136
#define IDS_CONFIRM_REAL_TIME_OFF 137
#define IDS_INSERT_DISC     138
#define IDS_NO_DISC         139
#define IDS_TIP_RUN         142
#define IDS_DEFAULTS        144
#define IDS_CONFIRM_DEFAULTS 145
#define IDS_TIP_DEFAULTS    146
#define IDS_TIP_FORCE_EJECT 151
#define IDS_CONFIRM_FORCE_EJECT 152
#define IDS_NO_DRIVE        155
#define IDS_GRADE_PERFECT   166
#define IDS_GRADE_BETTER    167
#define IDS_GRADE_GOOD      168
#define IDS_GRADE_NOT_GOOD  169
#define IDS_GRADE_BAD       170
#define IDS_GRADE_FATAL     171
#define IDS_SECTOR_CAPTION  173
#define IDS_TIME_CAPTION    174
#define IDS_ERROR_INDICATOR 203
#define IDS_NO_REAL_TIME    204
#define IDS_CONFIRM_QUIET_ON 212
#define IDS_TIP_INDICATOR   220
#define IDS_TIP_REAL_TIME   221
#define IDS_TIP_SECTOR_COUNT 222
#define IDS_TIP_TIME_CODE   223
#define IDS_TIP_CLEAR       224
#define IDS_EJECT           225
#define IDS_EJECT_AT_POWER_ON 226
#define IDS_POWER_NOT_ENOUGH 227
#define IDS_POWER_SLIGHTLY_NOT_ENOUGH 228
#define IDS_POWER_ENOUGH    229
// The tooltips of 1003, 1004, 1005 and 1012 use the control ids as string ids.
#define IDS_TIP_PERSISTENT_QUIET 1003
// As strings these do not clash with the controls of the same number, since the text tables keep
// strings and controls apart by kind.
#define IDS_TIP_QUIET       1004
#define IDS_TIP_PERFORMANCE 1005
#define IDS_TIP_QUIET_ON    1012
