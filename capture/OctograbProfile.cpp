#include "OctograbProfile.h"

// clang-format off
const char* const octograb_spec[] = {
    "implementation_id", "Octograb",
    "type_name",         "Octograb",
    "description",       "接続された8台のNM33カメラからカメラ画像を取得するコンポーネント",
    "version",           "1.0",
    "vendor",            "Tessor",
    "category",          "カメラ",
    "activity_type",     "PERIODIC",
    "kind",              "DataFlowComponent",
    "max_instance",      "1",
    "language",          "C++",
    "lang_type",         "compile",

    "conf.default.SerialNo_A", "NM33-036233",
    "conf.default.SerialNo_B", "NM33-036235",
    "conf.default.SerialNo_C", "NM33-036236",
    "conf.default.SerialNo_D", "NM33-036240",
    "conf.default.SerialNo_E", "NM33-036279",
    "conf.default.SerialNo_F", "NM33-036280",
    "conf.default.SerialNo_G", "NM33-036284",
    "conf.default.SerialNo_H", "NM33-036286",

    "conf.__widget__.SerialNo_A", "text",
    "conf.__widget__.SerialNo_B", "text",
    "conf.__widget__.SerialNo_C", "text",
    "conf.__widget__.SerialNo_D", "text",
    "conf.__widget__.SerialNo_E", "text",
    "conf.__widget__.SerialNo_F", "text",
    "conf.__widget__.SerialNo_G", "text",
    "conf.__widget__.SerialNo_H", "text",
    ""
};
// clang-format on
