// Values typed on the command line and in JSON, converted by declared type,
// and the signatures rtctl's omniidl back end prints, read back.
#include "ServiceSignatures.h"
#include "TypedValue.h"

#include <gtest/gtest.h>

namespace rtctl {
namespace {

TypePtr typeOf(const std::string& text)
{
    std::vector<Interface> interfaces;
    std::string problem;
    const std::string signatures =
        "rtctl-signatures 1\ninterface IDL:T/I:1.0 T::I\nop f 0 " + text + " 0 0\n";
    EXPECT_TRUE(readSignatures(signatures, interfaces, problem)) << problem;
    return interfaces.empty() ? std::make_shared<TypeSpec>() : interfaces[0].operations[0].result;
}

TEST(TypedValue, TextConvertsByDeclaredType)
{
    struct Case {
        const char* type;
        const char* text;
        const char* json; // the value held, as JSON
    } cases[] = {
        {"long", "-2147483648", "-2147483648"},
        {"ulong", "4294967295", "4294967295"},
        {"short", "+12", "12"},
        {"ulonglong", "18446744073709551615", "18446744073709551615"},
        {"longlong", "-9223372036854775808", "-9223372036854775808"},
        {"octet", "255", "255"},
        {"float", "0.1", "0.10000000149011612"},
        {"double", "0.1", "0.1"},
        {"double", "-1e-300", "-1e-300"},
        {"boolean", "true", "true"},
        {"boolean", "0", "false"},
        {"char", "x", "\"x\""},
        {"string", "a, b", "\"a, b\""},
        {"enum IDL:T/M:1.0 2 ON OFF", "OFF", "\"OFF\""},
        {"seq 0 float", "1.5, -2,3", "[1.5,-2.0,3.0]"},
        {"seq 0 string", "", "[]"},
        {"seq 0 string", "[\"a,b\",\"c\"]", "[\"a,b\",\"c\"]"},
        {"array 2 long", "1,2", "[1,2]"},
        {"struct IDL:T/P:1.0 P 2 x long y seq 0 double", "{\"y\":[1],\"x\":3}",
         "{\"x\":3,\"y\":[1.0]}"},
        {"struct IDL:T/S:1.0 S 2 tm struct IDL:RTC/Time:1.0 Time 2 sec ulong nsec ulong data "
         "short",
         "{\"data\":-1}", "{\"tm\":{\"sec\":0,\"nsec\":0},\"data\":-1}"},
    };
    for (const Case& c : cases) {
        TypePtr type = typeOf(c.type);
        Json value;
        ASSERT_NO_THROW(value = parseValueText(*type, c.text)) << c.type << " " << c.text;
        EXPECT_EQ(value.dump(), c.json) << c.type << " " << c.text;
    }
}

TEST(TypedValue, WhatDoesNotFitIsRefusedWithItsReason)
{
    struct Case {
        const char* type;
        const char* text;
        const char* reason;
    } cases[] = {
        {"long", "2147483648", "2147483648 is out of range for long (-2147483648 to 2147483647)"},
        {"ulong", "-1", "-1 is out of range for unsigned long (0 to 4294967295)"},
        {"octet", "256", "256 is out of range for octet (0 to 255)"},
        {"ulonglong", "18446744073709551616", "out of range for unsigned long long"},
        {"long", "0x10", "\"0x10\" is not an integer (long)"},
        {"long", "", "\"\" is not an integer (long)"},
        {"float", "3.5e38", "3.5e38 is out of range for float"},
        {"double", "1e400", "1e400 is out of range for double"},
        {"double", "nan", "nan is not a finite number"},
        {"double", "1.5x", "\"1.5x\" is not a number (double)"},
        {"boolean", "yes", "\"yes\" is not a boolean"},
        {"char", "ab", "\"ab\" is not one character"},
        {"enum IDL:T/M:1.0 2 ON OFF", "on", "\"on\" is not one of T::M (ON, OFF)"},
        {"seq 2 long", "1,2,3", "sequence<long> takes at most 2 elements, not 3"},
        {"array 2 long", "1", "long[2] takes exactly 2 elements, not 1"},
        {"seq 0 long", "[1,\"x\"]", "value[1]: \"x\" is not an integer (long)"},
        {"seq 0 long", "[1,", "not JSON"},
        {"struct IDL:T/P:1.0 P 1 x long", "{\"x\":1,\"z\":2}", "T::P has no field z"},
        {"struct IDL:T/P:1.0 P 1 x long", "{}", "T::P needs field x"},
        {"unsupported union", "1", "rtctl cannot convert values of union"},
    };
    for (const Case& c : cases) {
        TypePtr type = typeOf(c.type);
        try {
            parseValueText(*type, c.text);
            ADD_FAILURE() << c.type << " " << c.text << " was taken";
        } catch (const ValueError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.type << " " << c.text << ": " << e.what();
        }
    }
}

TEST(TypedValue, ValuesPrintInTheirShortestExactForm)
{
    struct Case {
        const char* type;
        Json value;
        const char* text;
        const char* json;
    } cases[] = {
        {"float", static_cast<double>(0.1f), "0.1", "0.1"},
        {"float", static_cast<double>(4.2e-45f), "4e-45", "4e-45"},
        {"double", 0.1, "0.1", "0.1"},
        {"string", "a \"b\"", "a \"b\"", "\"a \\\"b\\\"\""},
        {"seq 0 float", Json::array({static_cast<double>(1.1f), 2.0}), "[1.1,2]", "[1.1,2]"},
        {"struct IDL:T/P:1.0 P 2 x long y float", Json{{"x", 1}, {"y", 0.5}}, "{\"x\":1,\"y\":0.5}",
         "{\"x\":1,\"y\":0.5}"},
    };
    for (const Case& c : cases) {
        TypePtr type = typeOf(c.type);
        EXPECT_EQ(formatText(*type, c.value), c.text) << c.type;
        EXPECT_EQ(formatJson(*type, c.value), c.json) << c.type;
    }
}

TypePtr kindOf(TypeKind kind)
{
    auto type = std::make_shared<TypeSpec>();
    type->kind = kind;
    return type;
}

// Wide characters are UTF-8 to the operator and single UTF-16 units on the
// wire; floats take every value print shows of them, negative zero too.
TEST(TypedValue, WideTextAndFloatLimitsConvertExactly)
{
    struct Case {
        TypeKind kind;
        const char* text;
        const char* json; // the value held; "" when refused
        const char* shown_or_reason;
    } cases[] = {
        {TypeKind::WChar, "\u20ac", "\"\u20ac\"", "\u20ac"},
        {TypeKind::WChar, "\uffff", "\"\uffff\"", "\uffff"},
        {TypeKind::WString, "gr\u00fc\u00dfe", "\"gr\u00fc\u00dfe\"", "gr\u00fc\u00dfe"},
        {TypeKind::WString, "", "\"\"", ""},
        {TypeKind::WChar, "ab", "", "\"ab\" is not one character"},
        {TypeKind::WChar, "", "", "\"\" is not one character"},
        {TypeKind::WChar, "\U0001F600", "", "U+1F600 is beyond what a wchar carries"},
        {TypeKind::WString, "a\U00010000", "", "U+10000 is beyond what a wstring carries"},
        {TypeKind::WString, "\xc3", "", "the text is not UTF-8 (wstring)"},
        {TypeKind::Float, "3.4028235e38", "3.4028234663852886e+38", "3.4028235e+38"},
        {TypeKind::Float, "-3.4028235e38", "-3.4028234663852886e+38", "-3.4028235e+38"},
        {TypeKind::Float, "3.4028236e38", "", "3.4028236e38 is out of range for float"},
        {TypeKind::Float, "1e-45", "1.401298464324817e-45", "1e-45"},
        {TypeKind::Float, "-0", "-0.0", "-0"},
        {TypeKind::Double, "-0", "-0.0", "-0"},
        {TypeKind::Double, "5e-324", "5e-324", "5e-324"},
    };
    for (const Case& c : cases) {
        TypePtr type = kindOf(c.kind);
        if (*c.json == 0) {
            try {
                parseValueText(*type, c.text);
                ADD_FAILURE() << c.text << " was taken";
            } catch (const ValueError& e) {
                EXPECT_NE(std::string(e.what()).find(c.shown_or_reason), std::string::npos)
                    << c.text << ": " << e.what();
            }
            continue;
        }
        Json value;
        ASSERT_NO_THROW(value = parseValueText(*type, c.text)) << c.text;
        EXPECT_EQ(value.dump(), c.json) << c.text;
        EXPECT_EQ(formatText(*type, value), c.shown_or_reason) << c.text;
        // What print --json shows reads back to the same value.
        EXPECT_EQ(checkJson(*type, Json::parse(formatJson(*type, value))).dump(), c.json) << c.text;
    }
    EXPECT_THROW(checkJson(*kindOf(TypeKind::String), Json(std::string("a\0b", 3))), ValueError);
    EXPECT_EQ(checkJson(*kindOf(TypeKind::Char), Json(std::string(1, '\0'))).dump(), "\"\\u0000\"");
}

TEST(ServiceSignatures, ReadsOperationsAndRefusesWhatIsNotSignatures)
{
    std::vector<Interface> interfaces;
    std::string problem;
    ASSERT_TRUE(readSignatures("rtctl-signatures 1\n"
                               "interface IDL:S/MyService:1.0 S::MyService\n"
                               "op echo 0 string 1 in msg string 0\n"
                               "op split 0 void 2 in text string out parts seq 0 string 1 "
                               "except IDL:S/Bad:1.0 Bad 1 why string\n",
                               interfaces, problem))
        << problem;
    ASSERT_EQ(interfaces.size(), 1u);
    const Interface& itf = interfaces[0];
    for (const char* name : {"MyService", "S::MyService", "IDL:S/MyService:1.0"})
        EXPECT_TRUE(interfaceMatches(itf, name)) << name;
    EXPECT_FALSE(interfaceMatches(itf, "Service"));
    const Operation* split = itf.find("split");
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->parameters[1].direction, Direction::Out);
    EXPECT_EQ(typeName(*split->parameters[1].type), "sequence<string>");
    ASSERT_EQ(split->raises.size(), 1u);
    EXPECT_EQ(split->raises[0]->repoId, "IDL:S/Bad:1.0");
    EXPECT_EQ(itf.find("nothing"), nullptr);

    struct Bad {
        const char* text;
        const char* problem;
    } bad[] = {
        {"", "no signatures"},
        {"hello\n", "line 1: not rtctl signatures of version 1"},
        {"rtctl-signatures 1\nop f 0 void 0 0\n", "line 2: operation outside an interface"},
        {"rtctl-signatures 1\ninterface I I\nop f 0 blob 0 0\n", "line 3: unknown type \"blob\""},
        {"rtctl-signatures 1\ninterface I I\nop f 0 seq\n", "line 3: line ends too soon"},
        {"rtctl-signatures 1\ninterface I I\nop f 0 void 1 sideways x long 0\n",
         "unknown direction"},
        {"rtctl-signatures 1\ninterface I I\nop f 0 void 0 0 extra\n", "unexpected text"},
        {"rtctl-signatures 1\ninterface I I\nop f 0 seq -1 long 0 0\n", "is not a count"},
    };
    for (const Bad& b : bad) {
        std::vector<Interface> none;
        std::string why;
        EXPECT_FALSE(readSignatures(b.text, none, why)) << b.text;
        EXPECT_NE(why.find(b.problem), std::string::npos) << b.text << ": " << why;
        EXPECT_TRUE(none.empty());
    }
    // Deep nesting is refused, not recursed into without end.
    std::string deep = "rtctl-signatures 1\ninterface I I\nop f 0";
    for (int i = 0; i < 100; ++i)
        deep += " seq 0";
    deep += " long 0 0\n";
    std::vector<Interface> none;
    EXPECT_FALSE(readSignatures(deep, none, problem));
    EXPECT_NE(problem.find("nested too deep"), std::string::npos) << problem;
}

} // namespace
} // namespace rtctl
