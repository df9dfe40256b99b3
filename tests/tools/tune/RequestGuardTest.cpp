// Who may read and change, and what a change request may hold.
#include "RequestGuard.h"

#include <gtest/gtest.h>

using namespace tune;

TEST(AllowedHosts, LoopbackAddsBothLoopbackNames)
{
    EXPECT_EQ(allowedHosts("127.0.0.1", 8080),
              (std::vector<std::string>{"127.0.0.1:8080", "localhost:8080"}));
    EXPECT_EQ(allowedHosts("localhost", 81),
              (std::vector<std::string>{"localhost:81", "127.0.0.1:81"}));
    EXPECT_EQ(allowedHosts("192.168.1.5", 8080), (std::vector<std::string>{"192.168.1.5:8080"}));
}

TEST(RequestGuard, HostOriginAndToken)
{
    RequestGuard guard(allowedHosts("127.0.0.1", 8080), "0123456789abcdef0123456789abcdef");
    const std::string token = guard.token();
    struct Case {
        const char* what;
        RequestOrigin request;
        int read, change; // expected status, 0 = accepted
    } cases[] = {
        {"the page itself", {"127.0.0.1:8080", "http://127.0.0.1:8080", ""}, 0, 0},
        {"by localhost", {"LOCALHOST:8080", "http://localhost:8080", ""}, 0, 0},
        {"no Origin (curl)", {"127.0.0.1:8080", "", ""}, 0, 403},
        {"another page", {"127.0.0.1:8080", "http://evil.example", ""}, 0, 403},
        {"another port", {"127.0.0.1:8080", "http://127.0.0.1:9999", ""}, 0, 403},
        {"https origin", {"127.0.0.1:8080", "https://127.0.0.1:8080", ""}, 0, 403},
        {"rebound name", {"evil.example:8080", "http://evil.example:8080", ""}, 403, 403},
        {"no Host", {"", "", ""}, 403, 403},
        {"token", {"evil.example:8080", "http://evil.example", token}, 0, 0},
        {"wrong token", {"evil.example:8080", "", "0123456789abcdef0123456789abcdee"}, 403, 403},
        {"short token", {"evil.example:8080", "", "0123"}, 403, 403},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guard.checkRead(c.request).status, c.read) << c.what;
        Refusal refusal = guard.checkChange(c.request);
        EXPECT_EQ(refusal.status, c.change) << c.what;
        EXPECT_EQ(refusal.message.find('\n'), std::string::npos) << c.what;
    }
    EXPECT_EQ(RequestGuard(allowedHosts("127.0.0.1", 1), "").checkRead({"x:1", "", ""}).status, 403)
        << "an empty token never matches";
    // Served over HTTPS, the page's Origin is https; http is another origin.
    RequestGuard https(allowedHosts("127.0.0.1", 8080), token, "https");
    EXPECT_EQ(https.checkChange({"127.0.0.1:8080", "https://127.0.0.1:8080", ""}).status, 0);
    EXPECT_EQ(https.checkChange({"127.0.0.1:8080", "http://127.0.0.1:8080", ""}).status, 403);
}

namespace {

std::vector<ParameterControl> controls()
{
    return declareControls({"Coord_X_A", "Display_A", "Note"},
                           {{"conf.__widget__.Coord_X_A", "slider.1"},
                            {"conf.__constraints__.Coord_X_A", "0<=x<=257"},
                            {"conf.__widget__.Display_A", "radio"},
                            {"conf.__constraints__.Display_A", "(On,Off)"}},
                           {}, {});
}

} // namespace

TEST(ChangeRequest, RefusalsChangeNothing)
{
    struct Case {
        const char* type;
        std::string body;
        int status;
        const char* message_part;
    } cases[] = {
        {"application/json", "{\"Coord_X_A\": 300}", 422, "Coord_X_A: 300 is outside 0<=x<=257"},
        {"application/json", "{\"Coord_X_A\": \"12.5\"}", 422, "not a whole number"},
        {"application/json", "{\"Display_A\": \"on\"}", 422,
         "Display_A: \"on\" is not one of (On,Off)"},
        {"application/json", "{\"Coord_X_A\": 140, \"Nope\": 1}", 400, "unknown parameter Nope"},
        {"application/json", "{\"Coord_X_A\": ", 400, "bad JSON"},
        {"application/json", "[1, 2]", 400, "expected an object"},
        {"application/json", "{}", 400, "expected an object"},
        {"application/json", "{\"Coord_X_A\": [140]}", 400, "must be a string or a number"},
        {"application/json", "{\"Coord_X_A\": null}", 400, "must be a string or a number"},
        // Numbers that fit nothing: too large for a double, or for a signed integer.
        {"application/json", "{\"Coord_X_A\": 1e400}", 400, "bad JSON"},
        {"application/json", "{\"Coord_X_A\": 18446744073709551615}", 422,
         "18446744073709551615 is outside"},
        {"application/json", "{\"Coord_X_A\": 1e300}", 422, "Coord_X_A"},
        {"application/json", "{\"Note\": \"two\\nlines\"}", 400, "control character"},
        {"text/plain", "{\"Coord_X_A\": 140}", 415, "application/json"},
        {"", "{\"Coord_X_A\": 140}", 415, "application/json"},
        {"application/json", "{\"Note\": \"" + std::string(kMaxBodyBytes, 'a') + "\"}", 413,
         "larger than"},
    };
    for (const auto& c : cases) {
        ParameterValues values{{"left", "over"}};
        Refusal refusal = parseChangeRequest(c.type, c.body, controls(), values);
        EXPECT_EQ(refusal.status, c.status) << c.body.substr(0, 60);
        EXPECT_NE(refusal.message.find(c.message_part), std::string::npos) << refusal.message;
        EXPECT_EQ(refusal.message.find('\n'), std::string::npos) << refusal.message;
        EXPECT_TRUE(values.empty()) << c.body.substr(0, 60);
    }
}

TEST(ChangeRequest, AcceptsNumbersAndStringsAndUnconstrainedText)
{
    ParameterValues values;
    Refusal refusal =
        parseChangeRequest("application/json; charset=utf-8",
                           "{\"Coord_X_A\": 257, \"Display_A\": \"Off\", \"Note\": \"any: thing\"}",
                           controls(), values);
    ASSERT_FALSE(refusal) << refusal.message;
    EXPECT_EQ(
        values,
        (ParameterValues{{"Coord_X_A", "257"}, {"Display_A", "Off"}, {"Note", "any: thing"}}));
}

TEST(Token, ThirtyTwoHexDigitsEachTime)
{
    std::string a = makeToken(), b = makeToken();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}
