// The client side of the menu task: the records that describe a menu item
// and its control, the messages that create menus, add, remove and open
// items, and the functions through which every feature registers its
// settings and actions. Features never draw menus themselves.
//
// Every function looks up the menu task's mailbox ("TMNU"), takes a message
// from the heap, fills it and posts it (priority 3, no acknowledge); it
// returns TRUE once posted. When "TMNU" cannot be read or is not valid
// nothing is sent: the BOOLEAN functions return FALSE, the others just
// return. The menu task keeps the pointers a registration carries (titles,
// choice lists, values, limits, functions): they must stay valid while the
// item exists, in practice static constant tables and functions. A text is
// a 22-language text table (LANG_TEXT); menus and items are identified by
// the address of their title table, never by its text.
#pragma once

#include "common/datadict.h"
#include "graphics/g_icon.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"

// The identity and order of every menu item; lower values come first,
// NO_PRIORITY last.
typedef enum : S32 {
  NO_PRIORITY = -1,
  MENU_PPI_RETRACT = 0,
  MENU_CANCEL_NAV = 1,
  MENU_GLXPRESS_CANCEL_NAV = 2,
  MENU_GLXPRESS_RESUME_NAV = 3,
  MENU_GLXPRESS_CANCEL_AP = 4,
  MENU_SKIP_NEXT_WPT = 5,
  MENU_PRIORITY_0 = 6,
  MENU_PRIORITY_1 = 7,
  MENU_PRIORITY_2 = 8,
  MENU_PRIORITY_3 = 9,
  MENU_PRIORITY_4 = 10,
  MENU_PRIORITY_5 = 11,
  MENU_PRIORITY_6 = 12,
  MENU_PRIORITY_7 = 13,
  MENU_PRIORITY_8 = 14,
  MENU_PRIORITY_9 = 15,
  MENU_PRIORITY_10 = 16,
  MENU_STOP_PLAYBACK = 17,
  MENU_PLAYBACK_SPEED = 18,
  MENU_STOP_RECORDING = 19,
  MENU_SELECT_ACTIVE_SIDE = 20,
  MENU_SET_SPLIT_LOCATION = 21,
  MENU_STOP_ALL_DOWNRIGGERS = 22,
  MENU_ACTIVATE_ALL_DOWNRIGGERS = 23,
  MENU_PARK_ALL_DOWNRIGGERS = 24,
  MENU_ACTIVATE_DOWNRIGGER = 25,
  MENU_PARK_DOWNRIGGER = 26,
  MENU_UPPER_LIMIT = 27,
  MENU_LOWER_LIMIT = 28,
  MENU_MARK = 29,
  MENU_SIDEBEAM_VIEW = 30,
  MENU_PLUMBSCAN_SENSITIVITY = 31,
  MENU_PLUMBSCAN_ENHANCE = 32,
  MENU_SENSITIVITY = 33,
  MENU_SIDESCAN_SENSITIVITY = 34,
  MENU_SIDESCAN_ENHANCE = 35,
  MENU_SWEEP_SENSITIVITY = 36,
  MENU_SWEEP_RANGE = 37,
  MENU_SWEEP_COLOR = 38,
  MENU_FK_ZOOM = 39,
  MENU_PB_ZOOM = 40,
  MENU_XPRESS_3D_DEPTH_ALGORITHM = 41,
  MENU_3D_ZOOM = 42,
  MENU_UPPER_DEPTH = 43,
  MENU_LOWER_DEPTH = 44,
  MENU_SIDEBEAM_RANGE = 45,
  MENU_GLXPRESS_REVERSE = 46,
  MENU_GLXPRESS_STOP_RECORD = 47,
  MENU_SONAR_SPEED = 48,
  MENU_BOTTOM_VIEW_XPRESS = 49,
  MENU_SONAR_ZOOM = 50,
  MENU_SONAR_BOTTOM_LOCK_ZOOM = 51,
  MENU_2D_DEPTH_ALGORITHM = 52,
  MENU_2D_SHALLOWEST_DEPTH = 53,
  MENU_2D_MEAN_ALGORITHM = 54,
  MENU_XPRESS_PLUMBSCAN_BEAMWIDTH = 55,
  MENU_MSS_FINDHOME = 56,
  MENU_ISOLATE_SWEEP_AREA = 57,
  MENU_RESUME_FULL_SWEEP = 58,
  MENU_HEADING_OFFSET_LINE = 59,
  MENU_PPI_DISPLAY = 60,
  MENU_SWEEP_SPEED = 61,
  MENU_SWEEP_ENHANCE = 62,
  MENU_QUAD_LAYOUT = 63,
  MENU_3D_2D_SONAR_WINDOW = 64,
  MENU_3D_RESET_VIEW = 65,
  MENU_3D_SIX_HISTORY_SENSITIVITY = 66,
  MENU_3D_SONAR_MODE = 67,
  MENU_CURSOR_WAYPOINT = 68,
  MENU_CHART_DECLUTTER = 69,
  MENU_CHART_ZOOM = 70,
  MENU_GO_TO = 71,
  MENU_SAVE_CTRACK = 72,
  MENU_CLEAR_CTRACK = 73,
  MENU_SELECT_TG_CHART_CARD = 74,
  MENU_BASE_EXPRESS_DEPTHWEAVE = 75,
  MENU_OVERLAY_EXPRESS_DEPTHWEAVE = 76,
  MENU_SATELLITE_MAP_EXPRESS_DEPTHWEAVE = 77,
  MENU_TRANSPARENCY_EXPRESS_DEPTHWEAVE = 78,
  MENU_START_TRACKING = 79,
  MENU_STOP_TRACKING = 80,
  MENU_SAVE_CROUTE = 81,
  MENU_SONAR_WIDTH = 82,
  MENU_JIGGING = 83,
  MENU_SIDEBEAM_CHART_PLUS_FK_VIEW = 84,
  MENU_SIDESCAN_SENSITIVITY_CHART_PLUS_FK_VIEW = 85,
  MENU_RADAR_XMSTART_TRANS = 86,
  MENU_RADAR_XMSTART_TIMED_TRANS = 87,
  MENU_RADAR_XMSTOP_TRANS = 88,
  MENU_RADAR_XMSEA_CLUTTER = 89,
  MENU_RADAR_XMGAIN = 90,
  MENU_RADAR_XMFTC = 91,
  MENU_RADAR_XMRANGE = 92,
  MENU_RADAR_XMRECORD = 93,
  MENU_RADAR_CREATEEBLVRM1 = 94,
  MENU_RADAR_CREATEEBLVRM2 = 95,
  MENU_RADAR_EDITEBLVRM = 96,
  MENU_RADAR_DELETEEBLVRM = 97,
  MENU_RESET_XTE = 98,
  MENU_REMOVE_TARGET = 99,
  MENU_REMOVE_GRID = 100,
  MENU_SIDESCAN_ENHANCE_CHART_PLUS_FK_VIEW = 101,
  MENU_START_RECORDING = 102,
  MENU_PAUSE_RECORDING = 103,
  MENU_DELETE_IMAGE = 104,
  MENU_DELETE_RECORDING = 105,
  MENU_DELETE_ALL_IMAGES = 106,
  MENU_DELETE_ALL_RECORDINGS = 107,
  MENU_PING_RATE = 108,
  MENU_LAST_CREATED_WYPT = 109,
  MENU_CURSORED_ROUTE_0 = 110,
  MENU_CURSORED_ROUTE_1 = 111,
  MENU_CURSORED_ROUTE_2 = 112,
  MENU_CURSORED_ROUTE_3 = 113,
  MENU_CURSORED_ROUTE_4 = 114,
  MENU_CURRENT_ACTIVE_ROUTE = 115,
  MENU_LAST_SAVED_ROUTE = 116,
  MENU_SUMMIT_DETAIL = 117,
  MENU_SUMMIT_VERTICAL_EXAGGERATION = 118,
  MENU_SUMMIT_PITCH_ADJUSTMENT = 119,
  MENU_SUMMIT_OVERLAY_TRANSPARENCY = 120,
  MENU_DEVELOPMENT_OPTION = 121,
  MENU_ACQUISITION_MODE = 122,
  MENU_XMWEATHER_INFO = 123,
  MENU_XMWEATHER_INFO_DETAIL = 124,
  MENU_XMWEATHER_DISPLAY = 125,
  MENU_XMWEATHER_DETAIL = 126,
  MENU_XMWEATHER_PLAYBACK = 127,
  MENU_XMWEATHER_XMSTATUS = 128,
  MENU_GLXPRESS_PINHOLD = 129,
  MENU_GLXPRESS_MARK_PINHOLD = 130,
  MENU_GLXPRESS_PINHOLD_HERE = 131,
  MENU_GLXPRESS_SAVE_PINHOLD = 132,
  MENU_GLXPRESS_BACKTRACK = 133,
  MENU_GLXPRESS_AUTOPILOT = 134,
  MENU_GLXPRESS_OFFSET_AP = 135,
  MENU_GLCURSOR_AUTOPILOT = 136,
  MENU_SOUND_VOLUME = 137,
  MENU_UNITS_DEPTH = 138,
  MENU_UNITS_TEMP = 139,
  MENU_UNITS_DISTANCE = 140,
  MENU_UNITS_SPEED = 141,
  MENU_UNITS_PRESSURE = 142,
  MENU_UNITS_VOLUME = 143,
  MENU_USER_MODE = 144,
  MENU_SET_LANGUAGE = 145,
  MENU_RESET_TRIP_LOG = 146,
  MENU_COLOR_PALETTE = 147,
  MENU_RESTORE_FACTORY_DEFAULTS = 148,
  MENU_VIEW_SELECTION = 149,
  MENU_WIPE_NAV_ALL = 150,
  MENU_DIGITAL_READOUTS = 151,
  MENU_DIGITAL_NAV_READOUTS = 152,
  MENU_DEPTH_OFFSET = 153,
  MENU_SA_DATA_OFFSETS = 154,
  MENU_TEMP_OFFSET = 155,
  MENU_SPEED_CALIBRATION = 156,
  MENU_COMPASS_CALIBRATION = 157,
  MENU_TIME_ZONE = 158,
  MENU_DST = 159,
  MENU_POSITION_FORMAT = 160,
  MENU_GPS_OUTPUT = 161,
  MENU_TIME_FORMAT = 162,
  MENU_DATE_FORMAT = 163,
  MENU_DIGITS_FORMAT = 164,
  MENU_DATA_OFFSETS = 165,
  MENU_DATA_OFFSETS_DEPTH = 166,
  MENU_DATA_OFFSETS_DEPTH2 = 167,
  MENU_DATA_OFFSETS_HEADING = 168,
  MENU_DATA_OFFSETS_TEMPWATER = 169,
  MENU_DATA_OFFSETS_AUXTEMPWATER = 170,
  MENU_DATA_OFFSETS_TEMP1 = 171,
  MENU_DATA_OFFSETS_TEMP2 = 172,
  MENU_DATA_OFFSETS_TEMP3 = 173,
  MENU_DATA_OFFSETS_TEMP4 = 174,
  MENU_DATA_OFFSETS_STW = 175,
  MENU_NMEA0183_OUTPUT = 176,
  MENU_NMEA0183_APB = 177,
  MENU_NMEA0183_DBT = 178,
  MENU_NMEA0183_DPT = 179,
  MENU_NMEA0183_GGA = 180,
  MENU_NMEA0183_GLL = 181,
  MENU_NMEA0183_GNS = 182,
  MENU_NMEA0183_GSA = 183,
  MENU_NMEA0183_GSV = 184,
  MENU_NMEA0183_VHW = 185,
  MENU_NMEA0183_XTE = 186,
  MENU_NMEA0183_PORTS = 187,
  MENU_NMEA0183_PORT_1 = 188,
  MENU_NMEA0183_PORT_2 = 189,
  MENU_NMEA0183_PORT_3 = 190,
  MENU_RESPONSE_TIME = 191,
  MENU_RESPONSE_TIME_DEPTH1 = 192,
  MENU_RESPONSE_TIME_DEPTH2 = 193,
  MENU_RESPONSE_TIME_HEADING = 194,
  MENU_RESPONSE_TIME_STW = 195,
  MENU_RESPONSE_TIME_WINDSPEED = 196,
  MENU_RESPONSE_TIME_WINDANGLE = 197,
  MENU_RESPONSE_TIME_VMG = 198,
  MENU_RESPONSE_TIME_COG = 199,
  MENU_RESPONSE_TIME_SOG = 200,
  MENU_NMEA_OUTPUT = 201,
  MENU_SONAR_ENABLED = 202,
  MENU_DEMO_ENABLED = 203,
  MENU_TONE_MODE = 204,
  MENU_SIM_MSG_MODE = 205,
  MENU_IP_ADDRESS_SETUP = 206,
  MENU_VIDEO_OUT = 207,
  MENU_CURRENT_TRACK = 208,
  MENU_WAYPOINTS_ROUTES_TRACKS = 209,
  MENU_WAYPOINT_SETTINGS = 210,
  MENU_TRACKS = 211,
  MENU_WAYPOINTS = 212,
  MENU_ROUTES = 213,
  MENU_CHART_ORIENTATION = 214,
  MENU_CASTING_RINGS = 215,
  MENU_BIG_CHARTS = 216,
  MENU_CHART_PROFILE = 217,
  MENU_LAT_LON_GRID = 218,
  MENU_NAVAIDS_ON_BIRDS_EYE_VIEW = 219,
  MENU_CHART_SELECT = 220,
  MENU_NVB_CHART_PREFERENCE = 221,
  MENU_NORTH_REFERENCE = 222,
  MENU_WAYPOINT_PROXIMITY = 223,
  MENU_WAYPOINT_DECLUTTERING = 224,
  MENU_GRID_ROTATION = 225,
  MENU_TRACKPOINT_INTERVAL = 226,
  MENU_TRACK_MIN_DISTANCE = 227,
  MENU_TRACK_COLOR_BY_DEPTH_RANGE = 228,
  MENU_MAP_DATUM = 229,
  MENU_SET_SIMULATION_POSITION = 230,
  MENU_MAP_OFFSET = 231,
  MENU_NORTH_UP_INDICATOR = 232,
  MENU_COURSE_PROJECTION_LINE = 233,
  MENU_HEADING_LINE = 234,
  MENU_HEADING_OFFSET = 235,
  MENU_3D_VIEW_OUTLINE = 236,
  MENU_UPLOAD_NAV_DATA_TO_MMC = 237,
  MENU_DELETE_ALL_NAV_DATA = 238,
  MENU_DELETE_SHARED_NAV_DATA = 239,
  MENU_CONT_NAV_MODE = 240,
  MENU_GPS_RECEIVER_OVERRIDE = 241,
  MENU_FK_NAVIGATION = 242,
  MENU_SHADED_DEPTH = 243,
  MENU_CHART_DETAIL_LEVEL = 244,
  MENU_CUSTOM_DETAIL_SETUP = 245,
  MENU_MAP_BORDERS = 246,
  MENU_SPOT_SOUNDINGS = 247,
  MENU_GLIDRA_RECORD = 248,
  MENU_GLIDRA_STOP_RECORD = 249,
  MENU_GLIDRA = 250,
  MENU_GLIDRA_NAVIGATION = 251,
  MENU_GLIDRA_AUTO_UPLOAD = 252,
  MENU_GLIDRA_AUTO_PROP = 253,
  MENU_GLIDRA_NAVCOMPLETE = 254,
  MENU_GLIDRA_AUTOPILOT_MODE = 255,
  MENU_GLIDRA_HEADING_LINE = 256,
  MENU_GLIDRA_BACKTRACK = 257,
  MENU_AUTO_ZOOM = 258,
  MENU_AUTO_RANGE = 259,
  MENU_VESSEL_OFFSET = 260,
  MENU_OFFSET_SPEED = 261,
  MENU_SUMMIT_2D_AERIAL_OVERLAY = 262,
  MENU_SUMMIT_3D_ENABLED = 263,
  MENU_SUMMIT_2D_3D_SYNC = 264,
  MENU_SUMMIT_3D_AERIAL_OVERLAY = 265,
  MENU_SUMMIT_3D_NORTH_INDICATOR = 266,
  MENU_SUMMIT_3D_RANGE = 267,
  MENU_SUMMIT_3D_ROTATION_FROM_BEARING = 268,
  MENU_SONAR_PROFILE = 269,
  MENU_SONAR_RECORD = 270,
  MENU_2D_SONAR_COLORS = 271,
  MENU_3D_BOTTOM_STYLE = 272,
  MENU_3D_BOTTOM_COLORATION = 273,
  MENU_3D_FRAME_STYLE = 274,
  MENU_SIX_BEAM_SONAR_STYLE = 275,
  MENU_BEAM_SELECT = 276,
  MENU_SONAR_ENHANCEMENT = 277,
  MENU_CHART_SPEED_MODE = 278,
  MENU_SIDE_VIEW_FREQUENCY_SELECT = 279,
  MENU_TVG_ADJUST = 280,
  MENU_800KHZ_FREQUENCY = 281,
  MENU_462KHZ_FREQUENCY = 282,
  MENU_262KHZ_FREQUENCY = 283,
  MENU_200KHZ_FREQUENCY = 284,
  MENU_LF_FREQUENCY = 285,
  MENU_SURFACE_CLUTTER = 286,
  MENU_SONAR_TVG_SELECT = 287,
  MENU_FISHMARK = 288,
  MENU_FISHMARK_SENSITIVITY = 289,
  MENU_3D_FISHMARK_REFERENCE_LINE = 290,
  MENU_RTS_WINDOW = 291,
  MENU_RTS_MODE = 292,
  MENU_SONAR_COLORS = 293,
  MENU_BOTTOM_VIEW = 294,
  MENU_ZOOM_WIDTH_WINDOW = 295,
  MENU_83KHZ_SENSITIVITY = 296,
  MENU_50KHZ_SENSITIVITY = 297,
  MENU_455KHZ_QB_SENSITIVITY = 298,
  MENU_455KHZ_BF_SENSITIVITY = 299,
  MENU_DEPTH_LINES = 300,
  MENU_SIDE_VIEW_LINES = 301,
  MENU_FK_READOUTS = 302,
  MENU_SIMULATION_MODE = 303,
  MENU_NOISE_FILTER = 304,
  MENU_MAX_DEPTH_TO_PING = 305,
  MENU_WATER_TYPE = 306,
  MENU_PALLORBAR_LEVEL = 307,
  MENU_TRANSMIT_POWER = 308,
  MENU_MIN_FISH_ELONGATION = 309,
  MENU_MAX_FISH_ELONGATION = 310,
  MENU_TRANSMIT_CYCLES = 311,
  MENU_MATCHED_FILTER = 312,
  MENU_BANDWIDTH_50_83 = 313,
  MENU_BANDWIDTH_200 = 314,
  MENU_BANDWIDTH_FK = 315,
  MENU_BANDWIDTH_3D = 316,
  MENU_NOISE_IMMUNITY_LEVEL = 317,
  MENU_83KHZ_CUTOFF = 318,
  MENU_50KHZ_CUTOFF = 319,
  MENU_200KHZ_CUTOFF = 320,
  MENU_455KHZ_CUTOFF = 321,
  MENU_ZERO_CUTOFF = 322,
  MENU_NOISE_METHOD = 323,
  MENU_DIGITAL_DEPTH_SOURCE = 324,
  MENU_TRANSDUCER_SELECT = 325,
  MENU_COLOR_INTENSITY_BAR = 326,
  MENU_TEMPERATURE_OVERLAY = 327,
  MENU_TEMPERATURE_OVERLAY_RANGE = 328,
  MENU_BATHYMETRY_LOGGING = 329,
  MENU_DEBUG_DEPTH_LINE = 330,
  MENU_DEBUG_DEPTH_PING = 331,
  MENU_PLUMBSCAN_BEAMWIDTH = 332,
  MENU_SIDE_POSITION_LOCK = 333,
  MENU_AUTO_DEPLOY_1 = 334,
  MENU_360_RANGE_OVERLAY = 335,
  MENU_360_HEADING_OFFSET = 336,
  MENU_360_BOAT_ICON = 337,
  MENU_AUTO_RETRACT = 338,
  MENU_SWEEP_SONAR_SETTINGS = 339,
  MENU_PPI_MAIN_DEPLOY = 340,
  MENU_PPI_MAIN_RETRACT = 341,
  MENU_360_DEPTH = 342,
  MENU_NAV_IN_MSS = 343,
  MENU_360_OFFSET = 344,
  MENU_MSS_SONAR_POWER = 345,
  MENU_SONAR_DEBUG = 346,
  MENU_COLOR_PALETTE_DEBUG = 347,
  MENU_SIDESCAN_CONTOUR_MODE = 348,
  MENU_SIDE_VIEW_SONAR_COLORS = 349,
  MENU_SONAR_EXPONENTIAL_AVERGAGE_SELECT = 350,
  MENU_SONAR_EXPONENTIAL_AVERAGE_RANGE = 351,
  MENU_SONAR_LF_BEAM_DELAY_MS = 352,
  MENU_SONAR_THREASHOLD_CURVE_DIVISOR = 353,
  MENU_AUTO_CONFIGURE = 354,
  MENU_UNIT_NAME = 355,
  MENU_NETWORK_SOURCE_SETUP = 356,
  MENU_DATA_SOURCES = 357,
  MENU_DATA_SOURCES_ENGINESOURCES = 358,
  MENU_DATA_SOURCES_ENGINESOURCES_1 = 359,
  MENU_DATA_SOURCES_ENGINESOURCES_2 = 360,
  MENU_DATA_SOURCES_FUELTANKSOURCES = 361,
  MENU_DATA_SOURCES_FUELTANKSOURCES_1 = 362,
  MENU_DATA_SOURCES_FUELTANKSOURCES_2 = 363,
  MENU_DATA_SOURCES_GPS1 = 364,
  MENU_DATA_SOURCES_DEPTH = 365,
  MENU_DATA_SOURCES_DEPTH2 = 366,
  MENU_DATA_SOURCES_ATTITUDE = 367,
  MENU_DATA_SOURCES_HEADING = 368,
  MENU_DATA_TRIPPARAMETERS = 369,
  MENU_DATA_SOURCES_TEMPAIR = 370,
  MENU_DATA_SOURCES_TEMPWATER = 371,
  MENU_DATA_SOURCES_HUMIDITY = 372,
  MENU_DATA_SOURCES_PRESSURE = 373,
  MENU_DATA_SOURCES_AUXTEMP = 374,
  MENU_DATA_SOURCES_STW = 375,
  MENU_DATA_SOURCES_WIND = 376,
  MENU_DATA_SOURCES_LIST_START = 377,
  MENU_DATA_SOURCES_LIST_END = 505,
  MENU_SHARE_NAVIGATION_DATA = 506,
  MENU_3D_FILTER_METHOD = 507,
  MENU_3D_NOISE_FILTER = 508,
  MENU_3D_MEDIAN_FILTER = 509,
  MENU_3D_DATA_SOURCE_SIX_HISTORY = 510,
  MENU_3D_DATA_SOURCE_DEPTH = 511,
  MENU_3D_DEPTH_ALGORITHM = 512,
  MENU_3D_AVERAGING_EXPONENT = 513,
  MENU_3D_SPIKE_REMOVAL = 514,
  MENU_3D_UPDATE_INTERVAL = 515,
  MENU_3D_UPDATE_PING_COUNT = 516,
  MENU_3D_MIN_BOTTOM_ENERGY = 517,
  MENU_3D_TRANSDUCER_TILT = 518,
  MENU_3D_BEAM_ANGLE_1 = 519,
  MENU_3D_BEAM_ANGLE_2 = 520,
  MENU_3D_BEAM_ANGLE_3 = 521,
  MENU_ALARM_VOLUME = 522,
  MENU_DEPTH_ALARM = 523,
  MENU_DEPTH2_ALARM = 524,
  MENU_REMOTE_DEPTH_ALARM = 525,
  MENU_FISHMARK_ALARM = 526,
  MENU_LOW_BATT_ALARM = 527,
  MENU_BATT_LOW_HIGH_ALARM = 528,
  MENU_SPEED_ALARM = 529,
  MENU_REMOTE_SPEED_ALARM = 530,
  MENU_TEMPERATURE_ALARM = 531,
  MENU_AUX_TEMPERATURE_ALARM = 532,
  MENU_REMOTE_TEMPERATURE_ALARM = 533,
  MENU_REMOTE_AUX_TEMPERATURE_ALARM = 534,
  MENU_OFF_COURSE_ALARM = 535,
  MENU_DOWNRIGGER_ZONE_ALARM = 536,
  MENU_ARRIVAL_ALARM = 537,
  MENU_DRIFT_ALARM = 538,
  MENU_TONE_FREQUENCY = 539,
  MENU_SONAR_GROUP = 540,
  MENU_SONAR_GROUP_FISH = 541,
  MENU_SONAR_GROUP_SHALLOW_WATER = 542,
  MENU_SONAR_GROUP_DEEP_WATER = 543,
  MENU_SONAR_GROUP_SHALLOW_WATER2 = 544,
  MENU_SONAR_GROUP_DEEP_WATER2 = 545,
  MENU_TARGET_GROUP = 546,
  MENU_TARGET_GROUP_LOST_AIS = 547,
  MENU_TARGET_GROUP_DANGEROUS_AIS = 548,
  MENU_TARGET_GROUP_AIS_SAFTY_MESSAGE = 549,
  MENU_TARGET_GROUP_MISC_AIS_ALARMS = 550,
  MENU_TARGET_GROUP_RADAR_GUARD_ZONE1 = 551,
  MENU_TARGET_GROUP_RADAR_GUARD_ZONE2 = 552,
  MENU_TARGET_GROUP_SAFE_ZONE_ALARM = 553,
  MENU_ENVIRONMENT_GROUP = 554,
  MENU_ENVIRONMENT_GROUP_AWA_HIGH = 555,
  MENU_ENVIRONMENT_GROUP_AWA_LOW = 556,
  MENU_ENVIRONMENT_GROUP_AWS_HIGH = 557,
  MENU_ENVIRONMENT_GROUP_AWS_LOW = 558,
  MENU_ENVIRONMENT_GROUP_TWA_HIGH = 559,
  MENU_ENVIRONMENT_GROUP_TWA_LOW = 560,
  MENU_ENVIRONMENT_GROUP_TWS_HIGH = 561,
  MENU_ENVIRONMENT_GROUP_TWS_LOW = 562,
  MENU_ENVIRONMENT_GROUP_ST_HIGH1 = 563,
  MENU_ENVIRONMENT_GROUP_ST_HIGH2 = 564,
  MENU_ENVIRONMENT_GROUP_ST_HIGH3 = 565,
  MENU_ENVIRONMENT_GROUP_ST_HIGH4 = 566,
  MENU_ENVIRONMENT_GROUP_ST_LOW = 567,
  MENU_ENVIRONMENT_GROUP_PS_INC = 568,
  MENU_ENVIRONMENT_GROUP_PS_DEC = 569,
  MENU_ENVIRONMENT_GROUP_BB_LOW = 570,
  MENU_ENVIRONMENT_GROUP_BB_FAILURE = 571,
  MENU_ENGINE_GROUP = 572,
  MENU_ENGINE_GROUP_TOTAL_FUEL = 573,
  MENU_ENGINE_GROUP_CHECK_ENGINE = 574,
  MENU_ENGINE_GROUP_OVER_TEMPERATURE = 575,
  MENU_ENGINE_GROUP_LOW_OIL_PRESSURE = 576,
  MENU_ENGINE_GROUP_LOW_OIL_LEVEL = 577,
  MENU_ENGINE_GROUP_LOW_FUEL_PRESSURE = 578,
  MENU_ENGINE_GROUP_LOW_SYSTEM_VOLTAGE = 579,
  MENU_ENGINE_GROUP_LOW_COOLANT_LEVEL = 580,
  MENU_ENGINE_GROUP_WATER_FLOW = 581,
  MENU_ENGINE_GROUP_WATER_IN_FUEL = 582,
  MENU_ENGINE_GROUP_CHARGE_INDICATOR = 583,
  MENU_ENGINE_GROUP_BOOST_PRESSURE = 584,
  MENU_ENGINE_GROUP_REV_LIMIT_EXCEEDED = 585,
  MENU_ENGINE_GROUP_EGR_SYSTEM_ALARM = 586,
  MENU_ENGINE_GROUP_THROTTLE_POSITION_SENSOR = 587,
  MENU_ENGINE_GROUP_EMERGENCY_STOP_MODE = 588,
  MENU_ENGINE_GROUP_WARNING_LEVEL1 = 589,
  MENU_ENGINE_GROUP_WARNING_LEVLE2 = 590,
  MENU_ENGINE_GROUP_POWER_REDUCTION = 591,
  MENU_ENGINE_GROUP_MAINTENANCE_NEEDED = 592,
  MENU_ENGINE_GROUP_COMMUNICATION_ERROR = 593,
  MENU_ENGINE_GROUP_SUB_THROTTLE = 594,
  MENU_ENGINE_GROUP_NEUTRAL_START_PROTECT = 595,
  MENU_ENGINE_GROUP_SHUTTING_DOWN = 596,
  MENU_ALARM_TIMER_SETUP = 597,
  MENU_ALARM_TIMER_START = 598,
  MENU_GLALARM_TREKLA_END = 599,
  MENU_GLALARM_OFF_COURSE = 600,
  MENU_TRKQ_NAV_TO_START = 601,
  MENU_TRKQ_NAV_TO_STOP = 602,
  MENU_SYSTEM_GROUP = 603,
  MENU_SYSTEM_GROUP_SUPPLY_VOLTAGE = 604,
  MENU_SYSTEM_GROUP_NO_NEMA_DATA = 605,
  MENU_SYSTEM_GROUP_NEMA_DATA_ERROR = 606,
  MENU_SYSTEM_GROUP_NO_GPS_FIX = 607,
  MENU_SYSTEM_GROUP_NO_HEADING = 608,
  MENU_SYSTEM_GROUP_ELAPSED_TIME = 609,
  MENU_NAVIAGTION_GROUP = 610,
  MENU_NAVIAGTION_GROUP_MOB = 611,
  MENU_NAVIAGTION_GROUP_XTE = 612,
  MENU_NAVIAGTION_GROUP_WAYPOINT_ARRIVAL = 613,
  MENU_NAVIAGTION_GROUP_WAYPOINT_ADVANCE_ALARM = 614,
  MENU_VESSEL_GROUP = 615,
  MENU_VESSEL_GROUP_DRIFT = 616,
  MENU_VESSEL_GROUP_PITCH = 617,
  MENU_VESSEL_GROUP_ROLL = 618,
  MENU_SPEED_GROUP = 619,
  MENU_SPEED_GROUP_SOG = 620,
  MENU_SPEED_GROUP_SOG_HIGH = 621,
  MENU_SPEED_GROUP_SOG_LOW = 622,
  MENU_SPEED_GROUP_STW_LOW = 623,
  MENU_SPEED_GROUP_STW_HIGH = 624,
  MENU_DEPTH_GROUP = 625,
  MENU_DEPTH_GROUP_BELOW_TRANSDUCER = 626,
  MENU_WIND_GROUP = 627,
  MENU_SETUP_DOWNRIGGERS = 628,
  MENU_DOWNRIGGER_MODEDISPLAY = 629,
  MENU_DOWNRIGGER_POS_CONTROL = 630,
  MENU_DOWNRIGGER_UPPER_DEPTH = 631,
  MENU_DOWNRIGGER_LOWER_DEPTH = 632,
  MENU_GATEWAY_STATUS = 633,
  MENU_GATEWAY_START_PARTICIPATION = 634,
  MENU_GATEWAY_STOP_PARTICIPATION = 635,
  MENU_GATEWAY_ERASE_CONVEYRA = 636,
  MENU_GATEWAY_REMOTE_DOWNRIGGER = 637,
  MENU_GATEWAY_REMOTE_DEPTH = 638,
  MENU_GATEWAY_REMOTE_TEMP = 639,
  MENU_GATEWAY_REMOTE_AUX_TEMP = 640,
  MENU_RADAR_STOP_TRANS = 641,
  MENU_BAROMETER = 642,
  MENU_BOBREL = 643,
  MENU_SCREEN_CAPTURE = 644,
  MENU_BTREMOTE = 645,
  MENU_GATEWAY = 646,
  MENU_DOWNRIGGER = 647,
  MENU_XMWEATHER_LINK = 648,
  MENU_AIS = 649,
  MENU_AIS_TRACK_OPTION = 650,
  MENU_AIS_CPA_LIMIT = 651,
  MENU_AIS_TARGET_LIST = 652,
  MENU_AIS_COURSE_LINE = 653,
  MENU_AIS_LABEL_OPTION = 654,
  MENU_RADAR = 655,
  MENU_GO_TO_WAYPOINT = 656,
  MENU_FORWARD_FROM_POINT = 657,
  MENU_REVERSE_FROM_POINT = 658,
  MENU_TRAVEL_FORWARD = 659,
  MENU_TRAVEL_REVERSE = 660,
  MENU_GOTO_ROUTE0 = 661,
  MENU_GOTO_ROUTE1 = 662,
  MENU_GOTO_ROUTE2 = 663,
  MENU_GOTO_ROUTE3 = 664,
  MENU_GOTO_ROUTE4 = 665,
  MENU_NEAREST_PORT = 666,
  MENU_NEAREST_TIDE = 667,
  MENU_NEAREST_CURRENT = 668,
  MENU_NEAREST_VESSEL = 669,
  MENU_PORT_INFO_INFO = 670,
  MENU_PORT_INFO_PILOT = 671,
  MENU_PORT_INFO_PHOTO = 672,
  MENU_CONTOUR_LINES = 673,
  MENU_DEPTH_COLORS = 674,
  MENU_HIGHLIGHT_DEPTH = 675,
  MENU_HIGHLIGHT_DEPTH_RANGE = 676,
  MENU_LAKE_LEVEL_OFFSET = 677,
  MENU_SAFETY_DEPTH = 678,
  MENU_DEPTHWEAVE_BASE_LAYER_MENU = 679,
  MENU_DEPTHWEAVE_OVERLAY_LAYER_MENU = 680,
  MENU_DEPTHWEAVE_SATELLITE_MAP_MENU = 681,
  MENU_DEPTHWEAVE_MAIN_TRANSPARENCY = 682,
  MENU_DEPTHWEAVE_ENCRYPT = 683,
  MENU_CHART_LOCATIONS = 684,
  MENU_GLXPRESS_OFFSET_FTC = 685,
  MENU_FOLLOW_CONTOUR = 686,
  MENU_CONTOUR_OFFSET = 687,
  MENU_MOVECOPY_TREKLA_DIRECTION = 688,
  MENU_MOVECOPY_TREKLA_DISTANCE = 689,
  MENU_MOVE_TREKLA = 690,
  MENU_COPY_TREKLA = 691,
  MENU_SA_DATA_SOURCES = 692,
  MENU_SA_NMEA0183_OUTPUT = 693,
  MENU_SA_NMEA0183_PORTS = 694,
  MENU_SA_RESPONSE_TIME = 695,
  MENU_NMEA2K_DATA_VIEW = 696,
  MENU_NMEA2K_GAUGE_VIEW = 697,
  MENU_NMEA2K_ONE_ENGINE_VIEW = 698,
  MENU_NMEA2K_TWO_ENGINE_VIEW = 699,
  MENU_NMEA2000_INSTANCES = 700,
  MENU_NMEA2000_INSTANCES_DEVICEINSTANCE = 701,
  MENU_NMEA2000_INSTANCES_SYSTEMINSTANCE = 702,
  MENU_CHART_INFO = 703,
  MENU_SNAPSHOT_INFO = 704,
  NUM_MENU_PRIORITIES = 705,
} MENU_PRIORITY;

// The main-menu tabs, left to right.
typedef enum : S32 {
  ALARM_TAB_PRIORITY = 0,
  SONAR_TAB_PRIORITY = 1,
  SIDEVIEW_TAB_PRIORITY = 2,
  SONAR_3D_TAB_PRIORITY = 3,
  NAV_TAB_PRIORITY = 4,
  CHART_TAB_PRIORITY = 5,
  SETUP_TAB_PRIORITY = 6,
  SELECT_VIEWS_TAB_PRIORITY = 7,
  ACCESSORY_TAB_PRIORITY = 8,
  NETWORK_TAB_PRIORITY = 9,
  DATA_TAB_PRIORITY = 10,
  SUMMIT_TAB_PRIORITY = 11,
  NUM_TAB_PRIORITIES = 12
} TAB_PRIORITY;

// The least user mode ("CUSR") that sees an item or tab.
typedef enum : S32 { M_BASIC = 1, M_ADVANCED = 2, M_SUPER_USER = 3, M_DIAGNOSTIC = 4 } MENU_USER_LEVEL;

// The kind of menu that is open, published by the menu task in "CMNU".
typedef enum : S32 {
  NO_MENU = 0,
  QUICK_SETUP_MENU = 1,
  EXPRESS_MENU = 2,
  MAIN_MENU = 3,
  EXPRESS_SUB_MENU = 4,
  MAIN_SUB_MENU = 5,
  MAIN_SUB_MENU_1 = 6,
  MAIN_SUB_MENU_2 = 7,
  MAIN_SUB_MENU_3 = 8,
  INFO_MENU = 9,
  FLOATING_MENU = 10,
  SINGLE_CENTERED_MENU = 11,
  INFO_SUB_MENU = 12,
  MAIN_GRP_MENU = 13
} ACTIVE_MENU;

// The kind of an item and the member of CONTROL_PARAMETERS it uses.
typedef enum : S32 {
  M_SLIDER = 0,                 // slider
  M_PROGRESS_BAR = 1,           // progress
  M_SELECTION_BOX = 2,          // selector
  M_SELECTION_BUTTONS = 3,      // button
  M_NUMERIC_ENTRY = 4,          // numEntry
  M_ALPHA_NUMERIC_ENTRY = 5,    // alphaEntry
  M_ACTION = 6,                 // action
  M_SUB_MENU = 7,               // submenu
  M_ACTION_LIST = 8,            // actionList
  M_ACTION_LIST_SHRUNKEN = 9,   // actionList
  M_CHECK_LIST = 10,            // checkList
  M_CHECK_BOX = 11,             // checkList
  M_ACTION_HOT = 12,            // action
  M_SUB_MENU_HOT = 13,          // submenu
  M_SLIDER_VARIABLE_STEP = 14,  // slider
  M_SLIDER_IMMEDIATE = 15,      // slider
  M_ACTION_EXT = 16,            // actionExt
  M_ANGLE_ADJUST = 17           // angleadjust
} MENU_CONTROL;

// A function an action item calls (no arguments, no result).
typedef void (*MENU_FUNCTION)(void);
typedef BOOLEAN (*GET_CHECK_FUNC)(U32 u32Context);
typedef BOOLEAN (*SET_CHECK_FUNC)(U32 u32Context);

// The range and step of a numeric control, in the units named.
typedef struct {
  UNIT_TYPE Units;
  float fMinimum;
  float fMaximum;
  float fIncrement;
} MENU_LIMITS;

// The larger steps of a variable-step slider.
typedef struct {
  UNIT_TYPE Units;
  float fStep1;
  float fStep2;
} MENU_STEP_LEVELS;

constexpr int MENU_LIMIT_STRING_SIZE = 12;

typedef struct {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  DB_DATA_TYPE accelStep1;
  DB_DATA_TYPE accelStep2;
  LANG_TEXT valueStrSuffix;  // unit suffix after the value
  LANG_TEXT pCtrlTextLeft;   // labels at the two ends
  LANG_TEXT pCtrlTextRight;
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  const MENU_STEP_LEVELS* pLevels;
  U8 u8precision;  // decimals shown
} M_SLIDER_PARAMETERS;

typedef struct {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  LANG_TEXT valueStrSuffix;
  LANG_TEXT pCtrlTextLeft;
  LANG_TEXT pCtrlTextRight;
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  U8 u8precision;
} M_PROGRESS_BAR_PARAMETERS;

typedef struct {
  FOURCHARID FourCharId;
  const LANG_TEXT* pSelectionList;     // the choices' texts, null for an icon selector
  const ICON* const* pSelectionIcons;  // the choices' icons, null for a text selector
  const U32* pSelectionValueArray;     // the value written for each choice
  U8 CurSelection;                     // the index shown
  U32 numberSelections;
} M_SELECTION_BOX_PARAMETERS;

typedef struct {
  FOURCHARID FourCharId;
  const LANG_TEXT* pButtonText;
  U32 numberButtons;
} M_SELECTION_BUTTONS_PARAMETERS;

typedef struct {
  FOURCHARID FourCharId;
  DB_DATA_TYPE maxValue;  // maximum first
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE stepValue;
  LANG_TEXT valueStrSuffix;
  LANG_TEXT pCtrlTextLeft;
  LANG_TEXT pCtrlTextRight;
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  U8 u8precision;
} M_NUMERIC_ENTRY_PARAMETERS;

typedef struct {
  U32 maxStringLength;
} M_ALPHA_NUMERIC_ENTRY_PARAMETERS;

typedef struct {
  MENU_FUNCTION pt2Function;
  BOOLEAN confirm;  // ask the user to confirm first
} M_ACTION_PARAMETERS;

typedef struct {
  const LANG_TEXT* pSubMenuChoices;   // the choices shown
  const LANG_TEXT* pSubMenuNames;     // the sub-menu each choice opens
  const ICON* const* pSubMenuIcons;   // or null
  U32 numberChoices;
  MENU_FUNCTION pt2Function;          // called as well, or null
  BOOLEAN bIsActive;
  S32 lastUsedMenuItem;               // the menu task's own bookkeeping
  S32 subMenuID;
} M_SUB_MENU_PARAMETERS;

typedef struct {
  const LANG_TEXT* pActionListChoices;
  U32 numberChoices;
  const MENU_FUNCTION* pt2Function;  // one per choice
  BOOLEAN bIsActive;
  S32 lastUsedMenuItem;
  FOURCHARID FourCharId;             // an item whose value marks the current choice, or 0
  const BOOLEAN* bConfirm;           // one per choice, or null
} M_ACTION_LIST_PARAMETERS;

typedef struct {
  U32 context;  // passed to both callbacks
  GET_CHECK_FUNC getCheck;
  SET_CHECK_FUNC setCheck;
} M_CHECK_LIST_PARAMETERS;

typedef struct {
  MENU_FUNCTION pt2Function;
  BOOLEAN confirm;
  BOOLEAN bDispIconAlways;
  BOOLEAN bDispIconOnly;
} M_ACTION_EXT_PARAMETERS;

typedef struct {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  DB_DATA_TYPE accelStep1;
  DB_DATA_TYPE accelStep2;
  const MENU_LIMITS* pLimits;
  BOOLEAN bWrapOver;         // stepping past one end continues at the other
  LANG_TEXT pChkItemName;    // the check item shown with it
  const ICON* pChkIcon;
  MENU_FUNCTION fnCbOnInfo;
} M_ANGLE_ADJUST_PARAMETERS;

typedef union {
  M_SLIDER_PARAMETERS slider;
  M_PROGRESS_BAR_PARAMETERS progress;
  M_SELECTION_BOX_PARAMETERS selector;
  M_SELECTION_BUTTONS_PARAMETERS button;
  M_NUMERIC_ENTRY_PARAMETERS numEntry;
  M_ALPHA_NUMERIC_ENTRY_PARAMETERS alphaEntry;
  M_ACTION_PARAMETERS action;
  M_SUB_MENU_PARAMETERS submenu;
  M_ACTION_LIST_PARAMETERS actionList;
  M_CHECK_LIST_PARAMETERS checkList;
  M_ACTION_EXT_PARAMETERS actionExt;
  M_ANGLE_ADJUST_PARAMETERS angleadjust;
} CONTROL_PARAMETERS;
static_assert(sizeof(CONTROL_PARAMETERS) == sizeof(M_SLIDER_PARAMETERS), "the slider is the largest control");

// One menu item.
typedef struct {
  LANG_TEXT pMenuName;  // the title, and the item's identity
  MENU_PRIORITY menuPriority;
  MENU_USER_LEVEL menuUserLevel;
  MENU_CONTROL control;
  CONTROL_PARAMETERS parameters;
} MENU_DESCRIPTOR;

// ---- Messages to the menu task ---------------------------------------------

typedef struct {  // CMD_ID_REGISTER_MENU_TAB
  GENERIC_MESSAGE header;
  LANG_TEXT pTabName;
  TAB_PRIORITY priority;
  const ICON* pTabIcon;
  MENU_USER_LEVEL menuUserLevel;
} MSG_ADD_MENU_TAB;

typedef struct {  // CMD_ID_REGISTER_SUB_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pSubMenuName;
  TAB_PRIORITY priority;  // carries the caller's MENU_PRIORITY
  const ICON* pMenuIcon;
  MENU_USER_LEVEL menuUserLevel;
} MSG_ADD_SUB_MENU;

// CMD_ID_REGISTER_MENU_ITEM, CMD_ID_REGISTER_FLOATING_MENU_ITEM. The target
// menu, first match first: pTabName (a main-menu tab; for a floating menu
// item the floating menu's name), pSubMenuName, pInfoMenuName, splitType
// SPLIT_QUICK_WINDOW (the quick menu), else the express menu of view and
// splitType (view USED_BY_ALL: every express menu).
typedef struct {
  GENERIC_MESSAGE header;
  LANG_TEXT pTabName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  LANG_TEXT pSubMenuName;
  LANG_TEXT pInfoMenuName;
  const ICON* pMenuIcon;
  MENU_DESCRIPTOR descriptor;
} MSG_ADD_MENU_ITEM;

typedef struct {  // CMD_ID_REGISTER_HOT_MENU
  GENERIC_MESSAGE header;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE type;
} MSG_ADD_HOT_MENU;

typedef struct {  // CMD_ID_REGISTER_INFO_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pInfoMenuName;
} MSG_ADD_INFO_MENU;

constexpr int MENU_ALT_NAME_SIZE = 20;

typedef struct {  // CMD_ID_REGISTER_FLOATING_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pFloatingMenuName;
  MENU_FUNCTION GoToKeyHandler;
  MENU_FUNCTION ExitKeyHandler;
  BOOLEAN bDisplayAltName;
  char aStrAltName[MENU_ALT_NAME_SIZE];
} MSG_ADD_FLOATING_MENU;

typedef struct {  // CMD_ID_UNREGISTER_FLOATING_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pFloatingMenuName;
} MSG_REMOVE_FLOATING_MENU;

typedef struct {  // CMD_ID_ACTIVATE_FLOATING_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pFloatingMenuName;
} MSG_ACTIVATE_FLOATING_MENU;

typedef struct {  // CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pSingleCenteredMenuName;
} MSG_REMOVE_SINGLE_CENTERED_MENU;

typedef struct {  // CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM
  GENERIC_MESSAGE header;
  LANG_TEXT pTabName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  LANG_TEXT pSubMenuName;
  LANG_TEXT pInfoMenuName;
  const ICON* pMenuIcon;
  MENU_DESCRIPTOR descriptor;
  BOOLEAN bDisplayMenu;
  BOOLEAN bLoopSelection;
} MSG_ADD_SINGLE_CENTERED_MENU_ITEM;

typedef struct {  // CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pSingleCenteredMenuName;
  LAYER_ID eCurrentView;
  BOOLEAN bDisplayMenu;
  BOOLEAN bLoopSelection;
  LANG_TEXT pMenuLocation;  // the tab or sub-menu that holds the item, null for the express menu
} MSG_ACTIVATE_SINGLE_CENTERED_MENU;

typedef struct {  // CMD_ID_UNREGISTER_MENU_TAB
  GENERIC_MESSAGE header;
  LANG_TEXT pTabName;
} MSG_REMOVE_TAB;

typedef struct {  // CMD_ID_UNREGISTER_MENU_ITEM
  GENERIC_MESSAGE header;
  LANG_TEXT pMenuName;
  LANG_TEXT pTabName;
  LANG_TEXT pInfoMenuName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  LANG_TEXT pSubMenuName;
} MSG_REMOVE_MENU;

typedef struct {  // CMD_ID_ACTIVATE_INFO_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pInfoMenuName;
  const LANG_TEXT* pActiveMenus;  // titles of the items to show
  U8 u8numActiveMenus;
} MSG_ACTIVATE_INFO_MENU;

typedef struct {  // CMD_ID_CLEAR_MENU, CMD_ID_HIDE_MENU, CMD_ID_RESTORE_MENU
  GENERIC_MESSAGE header;
} MSG_CLEAR_MENU;

// ---- The common builders ----------------------------------------------------

// Posts a copy of the descriptor with the target fields given (command 18).
BOOLEAN U_MENU_bRegisterMenuItem(LANG_TEXT pTabName, const ICON* pMenuIcon, const MENU_DESCRIPTOR* pDescriptor,
                                 LAYER_ID view, SPLIT_WINDOW_TYPE splitType, LANG_TEXT pSubMenuName,
                                 LANG_TEXT pInfoMenuName);
// An item of a floating menu (command 24, the floating menu's name in pTabName).
BOOLEAN U_MENU_bRegisterFloatingMenuItem(LANG_TEXT pFloatingMenuName, const ICON* pMenuIcon,
                                         const MENU_DESCRIPTOR* pDescriptor);
// The item of the single-centred menu (command 27, its own title in pTabName).
BOOLEAN U_MENU_bRegisterSingleCenteredMenuItem(const ICON* pMenuIcon, const MENU_DESCRIPTOR* pDescriptor,
                                               BOOLEAN bDisplayMenu, BOOLEAN bLoopSelection);

// ---- Express (hot) menus: the menu of a view and split side -----------------

BOOLEAN U_MENU_bRegisterHotActionMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotActionListMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                          const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, const LANG_TEXT* pActionListChoices,
                                                  const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view,
                                                  SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                                  const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions,
                                            const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                        LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotProgBarMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                       LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                       SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSelectorMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, const LANG_TEXT* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                      LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                      LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                             const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                             LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                             MENU_USER_LEVEL userLevel, LAYER_ID view,
                                             SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon,
                                               MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                               LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                               MENU_USER_LEVEL userLevel, LAYER_ID view,
                                               SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view,
                                              SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSubMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType);

// ---- The quick setup menu ---------------------------------------------------

BOOLEAN U_MENU_bRegisterQuickSliderMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                        LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                        MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, const LANG_TEXT* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                               LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                               MENU_USER_LEVEL userLevel);

// ---- Info menus (named lists of actions) ------------------------------------

BOOLEAN U_MENU_bRegisterInfoActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pInfoMenuName, MENU_PRIORITY menuPriority,
                                           const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterInfoActionMenu(LANG_TEXT pMenuName, LANG_TEXT pInfoMenuName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);

// ---- Main-menu tabs ---------------------------------------------------------

BOOLEAN U_MENU_bRegisterMainActionMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                           const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions,
                                             const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainNumEntryMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                         LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                         LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainProgBarMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                        LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, const LANG_TEXT* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                       LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                              const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                              LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                              MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(LANG_TEXT pMenuName, LANG_TEXT pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, const LANG_TEXT* pSumMenuChoices,
                                            const LANG_TEXT* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSubMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                    const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                    MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                              const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, MENU_FUNCTION p2Function);

// ---- Named sub-menus --------------------------------------------------------

BOOLEAN U_MENU_bRegisterSubMenuActionMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                             MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, const LANG_TEXT* pActionListChoices,
                                              const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId);
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                                MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                            LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                           MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                           const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                           LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                           MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                            const LANG_TEXT* pSelectionList, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                          LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                          MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, const LANG_TEXT* pSumMenuChoices,
                                       const LANG_TEXT* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel);

// ---- Floating menus ---------------------------------------------------------

BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                               LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pMenuItemName,
                                                    const ICON* pItemIcon, MENU_FUNCTION fnCbOnInfo,
                                                    MENU_PRIORITY menuPriority, FOURCHARID FourCharId, S32 s32MinVal,
                                                    S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver,
                                                    LANG_TEXT pChkItemName, const ICON* pChkIcon,
                                                    MENU_USER_LEVEL userLevel);

// ---- The single-centred menu (priority MENU_PRIORITY_0, level M_BASIC) -------

BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(LANG_TEXT pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, const LANG_TEXT* pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues);
BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(LANG_TEXT pMenuName, const ICON* pIcon,
                                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                                            const MENU_STEP_LEVELS* pLevels,
                                                            LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                                            LANG_TEXT pValueSuffix, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues);
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(LANG_TEXT pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                                     LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);

// ---- Menus, removal and control ---------------------------------------------

BOOLEAN U_MENU_bRegisterTab(LANG_TEXT pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenu(LANG_TEXT pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterExpressMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterInfoMenu(LANG_TEXT pMenuTitle);
// With pStrAltName its first 19 characters become the alternative name; without
// it bDisplayAltName is sent FALSE.
BOOLEAN U_MENU_bRegisterFloatingMenu(LANG_TEXT pMenuTitle, MENU_FUNCTION fnCbOnGoTo, MENU_FUNCTION fnCbOnExit,
                                     BOOLEAN bDisplayAltName, const char* pStrAltName);
BOOLEAN U_MENU_bUnregisterFloatingMenu(LANG_TEXT pFloatingMenuName);
void U_MENU_ActivateFloatingMenu(LANG_TEXT pFloatingMenuName);
BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(LANG_TEXT pSingleCenteredMenuName);
void U_MENU_vActivateSingleCenteredMenu(LANG_TEXT pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, LANG_TEXT pMenuLocation);
BOOLEAN U_MENU_bUnregisterTab(LANG_TEXT pTabName);
BOOLEAN U_MENU_bUnregisterHotMenuItem(LANG_TEXT pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bUnregisterQuickMenuItem(LANG_TEXT pMenuName);
BOOLEAN U_MENU_bUnregisterMainMenuItem(LANG_TEXT pMenuName, LANG_TEXT pTabName);
BOOLEAN U_MENU_bUnregisterSubMenuItem(LANG_TEXT pSubMenuName, LANG_TEXT pSubMenuItemName);
void U_MENU_ActivateInfoMenu(LANG_TEXT pInfoMenuName, const LANG_TEXT* pActiveMenus, U8 u8numActiveMenus);
void U_MENU_vClearMenus(void);
void U_MENU_vHideMenus(void);
void U_MENU_vRestoreMenus(void);

static_assert(MENU_SELECT_ACTIVE_SIDE == 20 && MENU_SET_SPLIT_LOCATION == 21 && MENU_PRIORITY_0 == 6);
static_assert(MENU_DATA_SOURCES_LIST_START == 377 && MENU_DATA_SOURCES_LIST_END == 505 && NUM_MENU_PRIORITIES == 705);
