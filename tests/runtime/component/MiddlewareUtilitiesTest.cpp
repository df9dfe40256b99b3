// The middleware's utility helpers components call: NVUtil on name/value
// lists, CORBA_SeqUtil on sequences, coil's string helpers.
#include <rtm/CORBA_SeqUtil.h>
#include <rtm/NVUtil.h>
#include <coil/stringutil.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class OrbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        int argc = 0;
        orb = CORBA::ORB_init(argc, nullptr);
    }
    void TearDown() override { orb->destroy(); }
    CORBA::ORB_var orb;
};
const ::testing::Environment* const orb_environment =
    ::testing::AddGlobalTestEnvironment(new OrbEnvironment);

TEST(NVUtil, PropertiesGoInAndOutAsStringEntries)
{
    coil::Properties props;
    props.setProperty("dataport.data_type", "IDL:RTC/TimedLong:1.0");
    props.setProperty("port.port_type", "DataInPort");
    SDOPackage::NVList nv;
    NVUtil::copyFromProperties(nv, props);
    ASSERT_EQ(2u, nv.length());
    EXPECT_EQ(1, NVUtil::find_index(nv, "port.port_type"));
    EXPECT_EQ(-1, NVUtil::find_index(nv, "missing"));
    EXPECT_TRUE(NVUtil::isString(nv, "port.port_type"));
    EXPECT_TRUE(NVUtil::isStringValue(nv, "port.port_type", "DataInPort"));
    EXPECT_FALSE(NVUtil::isStringValue(nv, "port.port_type", "DataOutPort"));
    EXPECT_EQ("IDL:RTC/TimedLong:1.0", NVUtil::toString(nv, "dataport.data_type"));
    EXPECT_EQ("", NVUtil::toString(nv, "missing"));

    // A value that is not a string is passed over, not turned into one.
    CORBA::ULong len = nv.length();
    nv.length(len + 1);
    nv[len] = NVUtil::newNV("count", CORBA::Long(3));
    EXPECT_FALSE(NVUtil::isString(nv, "count"));
    coil::Properties back = NVUtil::toProperties(nv);
    EXPECT_EQ(2u, back.size());
    EXPECT_EQ("DataInPort", back.getProperty("port.port_type"));

    EXPECT_THROW(NVUtil::find(nv, "missing"), SDOPackage::InvalidParameter);
    CORBA::Long count = 0;
    EXPECT_TRUE(NVUtil::find(nv, "count") >>= count);
    EXPECT_EQ(3, count);
}

TEST(NVUtil, AppendStringValueKeepsACommaListWithoutRepeats)
{
    SDOPackage::NVList nv;
    struct Step {
        const char* value;
        const char* list;
    } steps[] = {{"flush", "flush"},
                 {"new", "flush,new"},
                 {"flush", "flush,new"},
                 {"periodic", "flush,new,periodic"}};
    for (const Step& step : steps) {
        EXPECT_TRUE(NVUtil::appendStringValue(nv, "subscription_type", step.value));
        EXPECT_EQ(step.list, NVUtil::toString(nv, "subscription_type")) << step.value;
    }
    SDOPackage::NVList more;
    more.length(1);
    more[0] = NVUtil::newNV("other", "x");
    NVUtil::append(nv, more);
    EXPECT_EQ(2u, nv.length());
    std::ostringstream out;
    NVUtil::dump(out, nv);
    EXPECT_EQ("subscription_type: flush,new,periodic\nother: x\n", out.str());
    EXPECT_EQ(out.str(), NVUtil::toString(nv));
}

struct IsNamed {
    std::string name;
    bool operator()(const SDOPackage::NameValue& nv) const { return name == nv.name.in(); }
};

TEST(CorbaSeqUtil, EditsSequencesInPlace)
{
    SDOPackage::NVList seq;
    for (const char* name : {"a", "b", "c"})
        CORBA_SeqUtil::push_back(seq, NVUtil::newNV(name, "v"));
    EXPECT_EQ(1, CORBA_SeqUtil::find(seq, IsNamed{"b"}));
    EXPECT_EQ(-1, CORBA_SeqUtil::find(seq, IsNamed{"z"}));

    SDOPackage::NameValue first = NVUtil::newNV("first", "v");
    CORBA_SeqUtil::insert(seq, first, 0);
    SDOPackage::NameValue last = NVUtil::newNV("last", "v");
    CORBA_SeqUtil::insert(seq, last, 99); // past the end: appended
    CORBA_SeqUtil::erase(seq, 2); // "b"
    CORBA_SeqUtil::erase(seq, 99); // nothing
    CORBA_SeqUtil::erase_if(seq, IsNamed{"c"});

    std::string names;
    CORBA_SeqUtil::for_each(seq, [&names](const SDOPackage::NameValue& nv) {
        names += std::string(nv.name.in()) + " ";
    });
    EXPECT_EQ("first a last ", names);

    SDOPackage::NVList tail;
    CORBA_SeqUtil::push_back(tail, NVUtil::newNV("t", "v"));
    CORBA_SeqUtil::push_back_list(seq, tail);
    EXPECT_EQ(4u, seq.length());
    CORBA_SeqUtil::clear(seq);
    EXPECT_EQ(0u, seq.length());
}

TEST(CoilStrings, SplitTrimsPartsAndNormalizeLowersInPlace)
{
    struct Case {
        const char* input;
        const char* delimiter;
        bool ignoreEmpty;
        coil::vstring parts;
    } cases[] = {{"a, b ,c", ",", false, {"a", "b", "c"}},  {"a,,b", ",", false, {"a", "", "b"}},
                 {"a,,b,", ",", true, {"a", "b"}},          {"", ",", false, {}},
                 {"one::two", "::", false, {"one", "two"}}, {" whole ", ",", false, {"whole"}}};
    for (const Case& c : cases)
        EXPECT_EQ(c.parts, coil::split(c.input, c.delimiter, c.ignoreEmpty)) << c.input;

    std::string text = "  PeriodicExecutionContext \t";
    EXPECT_EQ("periodicexecutioncontext", coil::normalize(text));
    EXPECT_EQ("periodicexecutioncontext", text);
    EXPECT_EQ("a, b", coil::flatten({"a", "b"}));
    EXPECT_EQ("2.5", coil::otos(2.5));
}

} // namespace
