// Configuration values checked against what a component declares.
#include "ConfDeclaration.h"

#include <gtest/gtest.h>

namespace rtctl {
namespace {

TEST(ConfDeclaration, ValuesAreCheckedByDeclaredTypeAndConstraint)
{
    struct Case {
        const char* type;
        const char* constraint;
        const char* value;
        bool checked;
        const char* problem; // "" when the value fits
    } cases[] = {
        {"int", "", "42", true, ""},
        {"int", "", "abc", true, "p: \"abc\" is not an integer (long) (declared int)"},
        {"int", "", "2147483648", true, "out of range for long"},
        {"short", "", "40000", true, "out of range for short"},
        {"double", "", "1.5", true, ""},
        {"double", "", "1,5", true, "\"1,5\" is not a number (double)"},
        {"bool", "", "true", true, ""},
        {"bool", "", "yes", true, "is not a boolean"},
        {"string", "(on,off)", "on", true, ""},
        {"string", "(on, off)", "of", true, "p: \"of\" is not one of (on, off)"},
        {"int", "0<=x<=100", "100", true, ""},
        {"int", "0<=x<=100", "101", true, "p: 101 is outside 0<=x<=100"},
        {"int", "0<x", "0", true, "p: 0 is outside 0<x"},
        {"double", "x < 1.5", "1.5", true, "1.5 is outside x < 1.5"},
        {"double", "x>=-2", "-2", true, ""},
        {"", "0<=x<=10", "abc", true, "\"abc\" is not a number (0<=x<=10)"},
        {"vector<int>", "0<=x<=9", "1, 2,3", true, ""},
        {"vector<int>", "0<=x<=9", "1,20", true, "p: 20 is outside 0<=x<=9"},
        {"std::vector<double>", "", "1.5,x", true, "\"x\" is not a number (double)"},
        {"", "", "anything", false, ""},
        {"MyStruct", "", "anything", false, ""},
        {"", "x is small", "anything", false, ""},
    };
    for (const Case& c : cases) {
        ConfDeclaration declaration{c.type, c.constraint};
        ConfCheck check = checkConfValue("p", declaration, c.value);
        EXPECT_EQ(check.checked, c.checked) << c.type << " " << c.constraint << " " << c.value;
        if (*c.problem == '\0')
            EXPECT_EQ(check.problem, "") << c.type << " " << c.constraint << " " << c.value;
        else
            EXPECT_NE(check.problem.find(c.problem), std::string::npos)
                << c.type << " " << c.constraint << " " << c.value << ": " << check.problem;
    }
    EXPECT_EQ(checkConfValue("p", {"MyStruct", ""}, "x").unchecked, "type MyStruct");
}

TEST(ConfDeclaration, TheProfileComesBeforeTheDeclarationSets)
{
    const std::map<std::string, std::string> profile = {{"conf.__type__.a", "int"}};
    const std::map<std::string, std::string> types = {{"a", "string"}, {"b", "double"}};
    const std::map<std::string, std::string> constraints = {{"b", "x>0"}};
    EXPECT_EQ(declarationOf("a", profile, types, constraints).type, "int");
    EXPECT_EQ(declarationOf("b", profile, types, constraints).type, "double");
    EXPECT_EQ(declarationOf("b", profile, types, constraints).constraint, "x>0");
    EXPECT_EQ(declarationOf("c", profile, types, constraints).type, "");
}

} // namespace
} // namespace rtctl
