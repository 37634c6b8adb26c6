#pragma once
// Numeric ids of the program's resources, commands and dialog controls.
//
// Commands keep the numbers the program has always used, so that menus,
// accelerators, tool buttons and update handlers all speak of the same id.
// Dialog controls are named by id as well (CKvDlg::GetDlgItem).

// ---- Standard dialog answers and controls -------------------------------------
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// Enter pressed outside a push button arrives in a dialog as this command.
constexpr int IDC_ENTERKEY = 3;
// Labels without an id of their own.
constexpr int IDC_STATIC = 0xFFFF;

// ---- Shared resources ---------------------------------------------------------
// Main frame: application icon, menu, toolbar, accelerators and title string.
constexpr int IDR_MAINFRAME = 128;
// Context menus: lists, dialogs, trees, the main frame.
constexpr int IDM_LIST_CONTEXT = 300;
constexpr int IDM_DIALOG_CONTEXT = 301;
constexpr int IDM_TREE_CONTEXT = 302;
constexpr int IDM_FRAME_CONTEXT = 303;
// Pictures.
constexpr int IDB_WAIT_SPLASH = 403;
constexpr int IDB_STARTUP_SPLASH = 404;
// Caption buttons of docking bars: three 13 x 13 icons on RGB(0, 255, 0).
constexpr int IDB_BAR_BUTTONS = 1001;

// ---- Dialog templates ---------------------------------------------------------
constexpr int IDD_CALCULATOR = 800;
constexpr int IDD_WAIT_SPLASH = 802;
constexpr int IDD_FOLDER = 804;
constexpr int IDD_STARTUP_SPLASH = 805;

// ---- Commands -----------------------------------------------------------------
constexpr int ID_CALCULATOR = 43002;
constexpr int ID_NEW_ITEM = 43004;
constexpr int ID_OPEN_ITEM = 43005;
constexpr int ID_MODIFY_ITEM = 43006;
constexpr int ID_DELETE_ITEM = 43007;
constexpr int ID_BAR_HIDE = 43020;
constexpr int ID_BAR_FLOAT = 43021;
constexpr int ID_CHANGE_BACKGROUND = 43022;
constexpr int ID_INVERT_SELECTION = 43025;
constexpr int ID_HELP_FINDER = 57667;
constexpr int ID_CONTEXT_HELP = 57669;
constexpr int ID_HELP = 57670;
constexpr int ID_DEFAULT_HELP = 57671;
// Every help command (index, finder, using help, context help, help,
// default help). The program has no help file: they are greyed everywhere.
inline constexpr int kvHelpCommandIds[] = {57666, ID_HELP_FINDER, 57668, ID_CONTEXT_HELP, ID_HELP, ID_DEFAULT_HELP};
constexpr bool KvIsHelpCommand(int id) { return id >= 57666 && id <= ID_DEFAULT_HELP; }
// The window menu: new window, arrange icons, cascade, tile.
constexpr int ID_WINDOW_NEW = 57648;
constexpr int ID_WINDOW_ARRANGE = 57649;
constexpr int ID_WINDOW_CASCADE = 57650;
constexpr int ID_WINDOW_TILE_HORZ = 57651;
constexpr int ID_NEXT_PANE = 57680;  // F6: the next pane of a window of several views
constexpr int ID_PREV_PANE = 57681;  // Shift+F6

// ---- Controls -----------------------------------------------------------------
// Calculator.
constexpr int IDC_CALC_EXPRESSION = 1000;
constexpr int IDC_CALC_SEND = 1001;
constexpr int IDC_CALC_CLEAR = 1002;
constexpr int IDC_CALC_CALCULATE = 1003;
constexpr int IDC_CALC_RESULT = 1004;
// Folder dialog.
constexpr int IDC_FOLDER_PATH = 1013;
constexpr int IDC_FOLDER_TREE = 1014;
// Start-up splash picture.
constexpr int IDC_SPLASH_PICTURE = 1001;

// ---- Dock sides (ids of the frame's dock bars) --------------------------------
constexpr int IDW_DOCKBAR_TOP = 59419;
constexpr int IDW_DOCKBAR_LEFT = 59420;
constexpr int IDW_DOCKBAR_RIGHT = 59421;
constexpr int IDW_DOCKBAR_BOTTOM = 59422;

// ---- Strings ------------------------------------------------------------------
// The name of a new document that has none of its own.
constexpr int IDS_UNTITLED = 61443;
// The standard report of a document that cannot be opened.
constexpr int IDS_FAILED_TO_OPEN_DOC = 61697;

// ---- Variable dialogs ------------------------------------------------------------
constexpr int IDD_VAR_TABLE = 820;
constexpr int IDD_VAR_EDIT = 822;
constexpr int IDC_VAR_LIST = 1057;
constexpr int IDC_VAR_NEW = 1059;
constexpr int IDC_VAR_MODIFY = 1003;
constexpr int IDC_VAR_DELETE = 1004;
constexpr int IDC_VAR_NAME = 1045;
constexpr int IDC_VAR_EXPRESSION = 1046;
constexpr int IDC_VAR_NOTE = 1047;
constexpr int IDC_VAR_TYPE_TEXT = 1059;
constexpr int IDC_VAR_TYPE_NUMBER = 1060;
constexpr int IDC_VAR_TYPE_AUTO = 1053;
constexpr int IDC_VAR_OK = 1062;
constexpr int ID_VAR_TAKE_DEFAULTS = 43204;
// ---- Fee module ---------------------------------------------------------------
// Menu, accelerators, toolbar bitmap and icon of the fee documents.
constexpr int IDR_WT = 321;
// Parameter list and parameter edit dialogs.
constexpr int IDD_WT_SYSPARAM = 952;
constexpr int IDD_WT_SYSPARAM_EDIT = 953;
constexpr int IDC_WT_PARAM_LIST = 1000;
constexpr int IDC_WT_PARAM_VALUE = 1001;
constexpr int IDC_WT_PARAM_NAME = 1002;
// Icon of the rows of the parameter list.
constexpr int IDI_WT_PARAM = 615;
// ---- Fee master-data dialogs and the daily cycle dialog --------------------------
// Category, unit and customer lists, the category and unit edit dialogs, the
// customer edit dialog and the business log.
constexpr int IDD_WT_CATEGORIES = 954;
constexpr int IDD_WT_CATEGORY_EDIT = 955;
constexpr int IDD_WT_UNITS = 956;
constexpr int IDD_WT_UNIT_EDIT = 957;
constexpr int IDD_WT_CUSTOMERS = 958;
constexpr int IDD_WT_CUSTOMER_EDIT = 959;
constexpr int IDD_WT_BUSINESS_LOG = 960;
// The lists of the three list dialogs.
constexpr int IDC_WT_CATEGORY_LIST = 1000;
constexpr int IDC_WT_UNIT_LIST = 1003;
constexpr int IDC_WT_CUSTOMER_LIST = 1006;
// Category edit dialog.
constexpr int IDC_WT_CATEGORY_CODE = 1001;
constexpr int IDC_WT_CATEGORY_NAME = 1003;
constexpr int IDC_WT_CATEGORY_FEE = 1005;
// Unit edit dialog.
constexpr int IDC_WT_UNIT_CODE = 1004;
constexpr int IDC_WT_UNIT_NAME = 1005;
// Customer edit dialog.
constexpr int IDC_WT_KH_CODE = 1007;
constexpr int IDC_WT_KH_NAME = 1008;
constexpr int IDC_WT_KH_PID = 1009;
constexpr int IDC_WT_KH_TEL = 1010;
constexpr int IDC_WT_KH_ADR = 1011;
constexpr int IDC_WT_KH_LAST_MONTH = 1012;
constexpr int IDC_WT_KH_CATEGORY = 1013;
constexpr int IDC_WT_KH_MONTH = 1014;
constexpr int IDC_WT_KH_CLOSED = 1015;
constexpr int IDC_WT_KH_QUANTITY = 1016;
constexpr int IDC_WT_KH_STOPPED = 1039;
// Business log dialog.
constexpr int IDC_WT_OPLOG_LIST = 1016;
constexpr int IDC_WT_OPLOG_MONTH = 1017;
constexpr int IDC_WT_OPLOG_DAY = 1018;
constexpr int IDC_WT_OPLOG_YEAR = 1019;
// Business log commands.
constexpr int ID_WT_DAY_START = 44406;
constexpr int ID_WT_CASHIER_SETTLE = 44407;
constexpr int ID_WT_CANCEL_SETTLE = 44408;
constexpr int ID_WT_DAY_END = 44409;
constexpr int ID_WT_CANCEL_DAY_START = 44410;
constexpr int ID_WT_CLEAR_REGISTRATION = 44411;
constexpr int ID_WT_CANCEL_DAY_END = 44412;
// Icons: categories, units, customers (normal, fee stopped, closed), and
// the business log's day start, open cashier, settled cashier, day end.
constexpr int IDI_WT_CATEGORY = 686;
constexpr int IDI_WT_UNIT = 606;
constexpr int IDI_WT_CUSTOMER = 651;
constexpr int IDI_WT_CUSTOMER_STOPPED = 858;
constexpr int IDI_WT_CUSTOMER_CLOSED = 700;
constexpr int IDI_WT_DAY_START = 673;
constexpr int IDI_WT_CASHIER_OPEN = 644;
constexpr int IDI_WT_CASHIER_SETTLED = 638;
constexpr int IDI_WT_DAY_END = 701;
// ---- Print engine -------------------------------------------------------------
// Print with the print dialog; print directly on the application's printer.
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
// The report of a print job that cannot be started.
constexpr int IDP_FAILED_TO_START_PRINT = 61702;

// ---- Font and colour dialogs --------------------------------------------------
constexpr int IDD_COLOR_PICKER = 827;
constexpr int IDD_FONT = 830;
// Font dialog.
constexpr int IDC_FONT_FACE = 1000;
constexpr int IDC_FONT_SIZE = 1001;
constexpr int IDC_FONT_ON = 1007;
constexpr int IDC_FONT_OFF = 1008;
constexpr int IDC_FONT_KEEP = 1009;
constexpr int IDC_FONT_EFFECTS = 1010;
constexpr int IDC_FONT_PREVIEW = 1016;
constexpr int IDC_FONT_COLOR_BUTTON = 1032;
constexpr int IDC_FONT_COLOR = 1033;
// Colour picker.
constexpr int IDC_PICKER_FRAME = 1002;
constexpr int IDC_PICKER_KEEP = 1008;
// ---- Log-in, new year data file and business months ---------------------------
constexpr int IDD_NEW_YEAR_FILE = 813;
constexpr int IDD_BUSINESS_MONTH = 814;
constexpr int IDD_OPEN_DATA = 815;
// Re-login: open another data file or log in as another operator.
constexpr int ID_RELOGIN = 43100;
constexpr int ID_TREE_REFRESH = 43112;
constexpr int ID_TREE_SEARCH = 57636;
// Log-in dialog.
constexpr int IDC_LOGIN_PASSWORD = 1049;
constexpr int IDC_LOGIN_TREE = 1050;
constexpr int IDC_LOGIN_OPERATORS = 1051;
constexpr int IDC_LOGIN_NEW = 1075;
constexpr int IDC_LOGIN_SEARCH = 1141;
constexpr int IDC_LOGIN_ROOT = 1303;
constexpr int IDC_LOGIN_ADD_SERVER = 1304;
// An office's database server: adding it to the log-in dialog, and its
// password when it asks for one.
constexpr int IDD_SERVER = 823;
constexpr int IDD_SERVER_PASSWORD = 824;
constexpr int IDC_SERVER_HOST = 1310;
constexpr int IDC_SERVER_PORT = 1311;
constexpr int IDC_SERVER_DATABASE = 1312;
constexpr int IDC_SERVER_USER = 1313;
constexpr int IDC_SERVER_PASSWORD = 1314;
// New year data file.
constexpr int IDC_NEWYEAR_BROWSE = 1074;
constexpr int IDC_NEWYEAR_YEAR = 1105;
constexpr int IDC_NEWYEAR_FOLDER = 1155;
constexpr int IDC_NEWYEAR_LIST = 1157;
// Business months.
constexpr int IDC_MONTH_LIST = 1011;
constexpr int IDC_MONTH_EDIT = 1012;
constexpr int IDC_MONTH_NAME = 1013;
constexpr int IDC_MONTH_CONFIRM = 1015;
// ---- List control, tree control, main frame, operators ------------------------
// Context-menu, edit, find, print and view-style commands of lists and trees.
constexpr int ID_VIEW_LARGEICON = 43008;
constexpr int ID_VIEW_SMALLICON = 43009;
constexpr int ID_VIEW_LIST = 43010;
constexpr int ID_VIEW_DETAILS = 43011;
constexpr int ID_FILE_PAGE_SETUP = 57605;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_FIND = 57636;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_REPEAT = 57640;
constexpr int ID_EDIT_SELECT_ALL = 57642;
// Main frame: menu 128, toolbar 128, context menu 303.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_VIEW_TEMPLATE_BOX = 43101;
constexpr int ID_SYS_OPERATORS = 43104;
constexpr int ID_SYS_PASSWORD = 43105;
constexpr int ID_SYS_NEW_YEAR_FILE = 43107;
constexpr int ID_SYS_YEAR_INFO = 43108;
constexpr int ID_SYS_YEAR_END = 43109;
constexpr int ID_SYS_BUSINESS_MONTHS = 43110;
constexpr int ID_SYS_COMPACT_DATA = 43113;
constexpr int ID_SYS_COMPACT_LOG = 43114;
constexpr int ID_SYS_VIEW_LOG = 43115;
constexpr int ID_GRANT_PERMISSION = 43116;
constexpr int ID_SYS_BACKUP = 43117;
constexpr int ID_SYS_RESTORE = 43118;
constexpr int ID_VIEW_TOOLBAR = 43120;
constexpr int ID_VIEW_STATUS_BAR = 43121;
constexpr int ID_RENAME_MODULE = 43122;
constexpr int ID_SYS_RELATION_CHECK = 43123;
constexpr int ID_SYS_SPECIAL_PRINT = 43124;
constexpr int ID_SYS_SQL = 43130;
constexpr int ID_SYS_EXPORT_INTERFACE = 43132;
// The dock bar of a floating bar.
constexpr int IDW_DOCKBAR_FLOAT = 59423;
// Dialogs.
constexpr int IDD_LIST_FIND = 803;
constexpr int IDD_OPERATORS = 810;
constexpr int IDD_OPERATOR_EDIT = 811;
constexpr int IDD_PASSWORD = 812;
constexpr int IDD_MODULE_NAME = 818;
// Icons: the password dialog's key, an operator's row.
constexpr int IDI_PASSWORD = 610;
constexpr int IDI_OPERATOR = 614;
// Find dialog.
constexpr int IDC_FIND_TEXT = 1000;
constexpr int IDC_FIND_NOTE = 1003;
// Password dialog.
constexpr int IDC_PSW_FIRST = 1005;
constexpr int IDC_PSW_SECOND = 1006;
constexpr int IDC_PSW_FIRST_LABEL = 1065;
constexpr int IDC_PSW_SECOND_LABEL = 1066;
// Operator edit dialog.
constexpr int IDC_OPR_CODE = 1042;
constexpr int IDC_OPR_NAME = 1043;
// Operator dialog.
constexpr int IDC_OPR_LIST = 1044;
constexpr int IDC_OPR_TABS = 1045;
constexpr int IDC_PWR_LIST = 1046;
constexpr int IDC_PWR_LABEL = 1047;
constexpr int IDC_OPR_CLOSE = 1063;
// Module name dialog.
constexpr int IDC_MODULE_NAME = 1064;
// Template box tab control.
constexpr int IDC_TEMPLATE_TABS = 1300;
// ---- List printing and list view ----------------------------------------------
// Page setup of a list's print format.
constexpr int IDD_LIST_PAGE_SETUP = 947;
