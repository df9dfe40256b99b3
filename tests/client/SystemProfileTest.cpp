// System files: an RTSProfile written and read back, what a reader of that
// format finds in it (namespaces, paths and ids, configuration sets, data
// port connectors), the older text format, and files refused unread.
#include <client/SystemProfile.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <gtest/gtest.h>

#include <memory>

namespace client {
namespace {

const char* const kRts = "http://www.openrtp.org/namespaces/rts";

// Two composers of one type and instance name, one per host, as on a
// vehicle with two composer hosts.
SystemProfile twoHosts()
{
    SystemProfile profile;
    ProfileComponent capture;
    capture.path = "ns:2809/a.host_cxt/Octograb0.rtc";
    capture.instanceName = "Octograb0";
    capture.typeName = "Octograb";
    capture.componentId = "RTC:Vendor:Cat:Octograb:1.0";
    capture.rate = 30;
    capture.activeSet = "default";
    capture.sets = {{"default", {{"SerialNo_A", "1 2"}}}};
    ProfileComponent first;
    first.path = "ns:2809/a.host_cxt/SkyplanComposer0.rtc";
    first.instanceName = "SkyplanComposer0";
    first.typeName = "SkyplanComposer";
    first.componentId = "RTC:Vendor:Cat:SkyplanComposer:1.0";
    first.rate = 50;
    first.activeSet = "night";
    first.sets = {{"default", {{"Angle_B", "-24"}}}, {"night", {{"Angle_B", "<&\"'>"}}}};
    ProfileComponent second = first;
    second.path = "ns:2809/b.host_cxt/SkyplanComposer0.rtc";
    second.required = false;
    second.activeSet = "default";
    profile.components = {capture, first, second};
    for (const auto* composer : {&first, &second}) {
        ProfileConnection connection;
        connection.id = "id-" + composer->path;
        connection.name = "capture_composer";
        connection.source = {capture.path, "Octograb0", capture.componentId,
                             "Octograb0.MultiCaptureDataOut"};
        connection.target = {composer->path, "SkyplanComposer0", composer->componentId,
                             "SkyplanComposer0.MultiCaptureDataIn"};
        connection.properties = {{"dataport.interface_type", "shared_memory"},
                                 {"dataport.dataflow_type", "push"},
                                 {"dataport.subscription_type", "new"},
                                 {"dataport.data_type", "IDL:RTC/MultiCameraImages:1.0"},
                                 {"dataport.buffer.length", "4"}};
        profile.connections.push_back(connection);
    }
    profile.activation = {capture.path, second.path, first.path};
    ProfileCall trigger;
    trigger.componentPath = capture.path;
    trigger.port = "NM33CameraControlServ";
    trigger.instance = "NM33CaptureTrigger";
    trigger.operation = "ReqNM33CaptureTrigger";
    trigger.hasArgument = true;
    trigger.argument = 1;
    ProfileCall getter = trigger;
    getter.hasArgument = false;
    getter.operation = "GetNM33CaptureTrigger";
    profile.calls = {trigger, getter};
    return profile;
}

TEST(SystemProfile, RoundTripKeepsPathsSetsConnectionsOrderAndCalls)
{
    const SystemProfile saved = twoHosts();
    SystemProfile read;
    std::string problem;
    ASSERT_TRUE(readSystemProfile(writeSystemProfile(saved), read, problem)) << problem;
    ASSERT_EQ(read.components.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& a = saved.components[i];
        const auto& b = read.components[i];
        EXPECT_EQ(b.path, a.path);
        EXPECT_EQ(b.instanceName, a.instanceName);
        EXPECT_EQ(b.typeName, a.typeName);
        EXPECT_EQ(b.componentId, a.componentId);
        EXPECT_EQ(b.required, a.required);
        EXPECT_EQ(b.rate, a.rate);
        EXPECT_EQ(b.activeSet, a.activeSet);
        ASSERT_EQ(b.sets.size(), a.sets.size());
        for (std::size_t s = 0; s < a.sets.size(); ++s) {
            EXPECT_EQ(b.sets[s].id, a.sets[s].id);
            EXPECT_EQ(b.sets[s].values, a.sets[s].values);
        }
    }
    ASSERT_EQ(read.connections.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.connections[i].source.componentPath,
                  saved.connections[i].source.componentPath);
        EXPECT_EQ(read.connections[i].target.componentPath,
                  saved.connections[i].target.componentPath);
        EXPECT_EQ(read.connections[i].target.portName, "SkyplanComposer0.MultiCaptureDataIn");
        EXPECT_EQ(read.connections[i].properties, saved.connections[i].properties);
        EXPECT_FALSE(read.connections[i].servicePort);
    }
    EXPECT_EQ(read.activation, saved.activation);
    ASSERT_EQ(read.calls.size(), 2u);
    EXPECT_EQ(callText(read.calls[0]),
              "ns:2809/a.host_cxt/Octograb0.rtc:NM33CameraControlServ NM33CaptureTrigger "
              "ReqNM33CaptureTrigger 1");
    EXPECT_FALSE(read.calls[1].hasArgument);
}

// What a reader of the format looks for, by namespace-aware XPath.
class WrittenDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        text = writeSystemProfile(twoHosts());
        doc.reset(xmlReadMemory(text.data(), static_cast<int>(text.size()), "t.xml", nullptr, 0));
        ASSERT_TRUE(doc);
        context.reset(xmlXPathNewContext(doc.get()));
        xmlXPathRegisterNs(context.get(), BAD_CAST "rts", BAD_CAST kRts);
        xmlXPathRegisterNs(context.get(), BAD_CAST "ext",
                           BAD_CAST "http://www.openrtp.org/namespaces/rts_ext");
        xmlXPathRegisterNs(context.get(), BAD_CAST "xsi",
                           BAD_CAST "http://www.w3.org/2001/XMLSchema-instance");
    }
    std::string value(const char* expression)
    {
        std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
            xmlXPathEvalExpression(BAD_CAST expression, context.get()), xmlXPathFreeObject);
        if (!result)
            return "<bad expression>";
        xmlChar* text = xmlXPathCastToString(result.get());
        std::string out = reinterpret_cast<const char*>(text);
        xmlFree(text);
        return out;
    }

    std::string text;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc{nullptr, xmlFreeDoc};
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context{nullptr,
                                                                           xmlXPathFreeContext};
};

TEST_F(WrittenDocument, FollowsTheRtsProfileSchema)
{
    const std::pair<const char*, const char*> cases[] = {
        {"count(/rts:RtsProfile)", "1"},
        {"/rts:RtsProfile/@rts:version", "0.2"},
        {"/rts:RtsProfile/@rts:id", "RTSystem:Skyplan:System:1.0"},
        {"string-length(/rts:RtsProfile/@rts:creationDate)", "19"},
        {"/rts:RtsProfile/@xsi:type", "rtsExt:rts_profile_ext"},
        {"count(/rts:RtsProfile/rts:Components)", "3"},
        {"/rts:RtsProfile/rts:Components[2]/@rts:pathUri",
         "ns:2809/a.host_cxt/SkyplanComposer0.rtc"},
        {"/rts:RtsProfile/rts:Components[3]/@rts:pathUri",
         "ns:2809/b.host_cxt/SkyplanComposer0.rtc"},
        {"/rts:RtsProfile/rts:Components[3]/@rts:instanceName", "SkyplanComposer0"},
        {"/rts:RtsProfile/rts:Components[3]/@rts:id", "RTC:Vendor:Cat:SkyplanComposer:1.0"},
        {"/rts:RtsProfile/rts:Components[3]/@rts:isRequired", "false"},
        {"/rts:RtsProfile/rts:Components[3]/@rts:compositeType", "None"},
        {"/rts:RtsProfile/rts:Components[3]/@xsi:type", "rtsExt:component_ext"},
        {"/rts:RtsProfile/rts:Components[2]/@rts:activeConfigurationSet", "night"},
        {"count(/rts:RtsProfile/rts:Components[2]/rts:ConfigurationSets)", "2"},
        {"/rts:RtsProfile/rts:Components[2]/rts:ConfigurationSets[@rts:id='night']/"
         "rts:ConfigurationData[@rts:name='Angle_B']/@rts:data",
         "<&\"'>"},
        {"/rts:RtsProfile/rts:Components[1]/rts:ExecutionContexts/@rts:rate", "30.0"},
        {"/rts:RtsProfile/rts:Components[1]/rts:ExecutionContexts/@rts:kind",
         "PeriodicExecutionContext"},
        {"count(/rts:RtsProfile/rts:DataPortConnectors)", "2"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/@rts:interfaceType", "shared_memory"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/@rts:dataflowType", "push"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/@rts:subscriptionType", "new"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/@rts:dataType",
         "IDL:RTC/MultiCameraImages:1.0"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/@rts:connectorId",
         "id-ns:2809/b.host_cxt/SkyplanComposer0.rtc"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/rts:sourceDataPort/@rts:portName",
         "Octograb0.MultiCaptureDataOut"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/rts:targetDataPort/@rts:instanceName",
         "SkyplanComposer0"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/rts:targetDataPort/@rts:componentId",
         "RTC:Vendor:Cat:SkyplanComposer:1.0"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/rts:targetDataPort/"
         "ext:Properties[@ext:name='COMPONENT_PATH_ID']/@ext:value",
         "ns:2809/b.host_cxt/SkyplanComposer0.rtc"},
        {"/rts:RtsProfile/rts:DataPortConnectors[2]/ext:Properties[@ext:name="
         "'dataport.buffer.length']/@ext:value",
         "4"},
        {"/rts:RtsProfile/rts:Activation/rts:Targets[@rts:sequence='1']/rts:TargetComponent/"
         "ext:Properties/@ext:value",
         "ns:2809/b.host_cxt/SkyplanComposer0.rtc"},
        {"/rts:RtsProfile/ext:Properties[@ext:name='rtctl.call.2']/@ext:value",
         "ns:2809/a.host_cxt/Octograb0.rtc:NM33CameraControlServ NM33CaptureTrigger "
         "GetNM33CaptureTrigger"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(value(expression), expected) << expression;
}

// A file of the system editor: ends without the path property are found
// by instance name and id when that names one component.
TEST(SystemProfile, EndsWithoutAPathAreFoundByInstanceNameAndId)
{
    const std::string editor =
        "<?xml version='1.0'?>\n"
        "<rts:RtsProfile xmlns:rts='http://www.openrtp.org/namespaces/rts' rts:id='x' "
        "rts:version='0.2'>"
        "<rts:Components rts:pathUri='localhost/h.host_cxt/A0.rtc' rts:instanceName='A0' "
        "rts:id='RTC:v:c:A:1'/>"
        "<rts:Components rts:pathUri='localhost/h.host_cxt/B0.rtc' rts:instanceName='B0' "
        "rts:id='RTC:v:c:B:1'/>"
        "<rts:DataPortConnectors rts:connectorId='c' rts:name='n' rts:interfaceType='corba_cdr'>"
        "<rts:sourceDataPort rts:portName='A0.out' rts:instanceName='A0' "
        "rts:componentId='RTC:v:c:A:1'/>"
        "<rts:targetDataPort rts:portName='B0.in' rts:instanceName='B0' "
        "rts:componentId='RTC:v:c:B:1'/>"
        "</rts:DataPortConnectors>"
        "<rts:Activation><rts:Targets rts:sequence='1'><rts:TargetComponent rts:instanceName='B0' "
        "rts:componentId='RTC:v:c:B:1'/></rts:Targets><rts:Targets rts:sequence='0'>"
        "<rts:TargetComponent rts:instanceName='A0' rts:componentId='RTC:v:c:A:1'/></rts:Targets>"
        "</rts:Activation></rts:RtsProfile>\n";
    SystemProfile read;
    std::string problem;
    ASSERT_TRUE(readSystemProfile(editor, read, problem)) << problem;
    ASSERT_EQ(read.connections.size(), 1u);
    EXPECT_EQ(read.connections[0].source.componentPath, "localhost/h.host_cxt/A0.rtc");
    EXPECT_EQ(read.connections[0].target.componentPath, "localhost/h.host_cxt/B0.rtc");
    const NamedValues interface_type = {{"dataport.interface_type", "corba_cdr"}};
    EXPECT_EQ(read.connections[0].properties, interface_type);
    const std::vector<std::string> order = {"localhost/h.host_cxt/A0.rtc",
                                            "localhost/h.host_cxt/B0.rtc"};
    EXPECT_EQ(read.activation, order);
    EXPECT_EQ(read.components[1].typeName, "B");
}

TEST(SystemProfile, FilesOfTheOlderTextFormatAreStillRead)
{
    SystemProfile read;
    std::string problem;
    ASSERT_TRUE(readSystemProfile("component\tComp0\tACTIVE\tdefault\n"
                                  "conf\tComp0\tAngle_B\t-30\n"
                                  "component\tOther0\tINACTIVE\tdefault\n"
                                  "connection\tc\tComp0:out\tOther0:in\n"
                                  "property\tdataport.buffer.length\t4\n",
                                  read, problem))
        << problem;
    ASSERT_EQ(read.components.size(), 2u);
    EXPECT_EQ(read.components[0].path, "Comp0");
    ASSERT_EQ(read.components[0].sets.size(), 1u);
    EXPECT_EQ(read.components[0].sets[0].values[0].second, "-30");
    EXPECT_EQ(read.activation, std::vector<std::string>{"Comp0"});
    ASSERT_EQ(read.connections.size(), 1u);
    EXPECT_EQ(read.connections[0].source.componentPath, "Comp0");
    EXPECT_EQ(read.connections[0].source.portName, "out");
    EXPECT_EQ(read.connections[0].target.componentPath, "Other0");
}

std::string profileWith(const std::string& body)
{
    return "<rts:RtsProfile xmlns:rts='http://www.openrtp.org/namespaces/rts' "
           "xmlns:rtsExt='http://www.openrtp.org/namespaces/rts_ext' rts:id='x'>" +
        body + "</rts:RtsProfile>";
}

TEST(SystemProfile, BrokenFilesAreRefusedWithAReason)
{
    const std::string component =
        "<rts:Components rts:pathUri='n/h.host_cxt/A0.rtc' rts:instanceName='A0' rts:id='i'/>";
    const std::pair<std::string, std::string> cases[] = {
        {writeSystemProfile(twoHosts()).substr(0, 900), "not XML"},
        {"<RtsProfile/>", "not rts:RtsProfile"},
        {"<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>"
         "<r>&e;</r>",
         "document type declaration"},
        {"<!DOCTYPE r [<!ENTITY a 'aaaa'><!ENTITY b '&a;&a;&a;&a;'>]><r>&b;</r>",
         "document type declaration"},
        {profileWith("<rts:Components rts:instanceName='A0'/>"), "without rts:pathUri"},
        {profileWith(component + component), "listed twice"},
        {profileWith(component + component.substr(0, 40) + "x" + component.substr(40) +
                     "<rts:DataPortConnectors><rts:sourceDataPort rts:portName='A0.o' "
                     "rts:instanceName='A0' rts:componentId='i'/><rts:targetDataPort "
                     "rts:portName='A0.i' rts:instanceName='A0' rts:componentId='i'/>"
                     "</rts:DataPortConnectors>"),
         "ambiguous"},
        {profileWith(component + "<rts:DataPortConnectors/>"), "one source and one target"},
        {profileWith("<rtsExt:Properties rtsExt:name='rtctl.call.1' rtsExt:value='A0 x'/>"),
         "rtctl.call.1"},
        {profileWith("<rtsExt:Properties rtsExt:name='rtctl.call.x' rtsExt:value='A0:p i o'/>"),
         "numbered"},
        {profileWith("<rtsExt:Properties rtsExt:name='rtctl.call.1' rtsExt:value='A0:p i o "
                     "99999999999'/>"),
         "32-bit"},
        {"component\tA\n", "1: expected component"},
        {std::string(kMaxSystemFileBytes + 1, ' '), "larger than"},
    };
    for (const auto& [text, reason] : cases) {
        SystemProfile read;
        read.components.resize(1);
        std::string problem;
        EXPECT_FALSE(readSystemProfile(text, read, problem)) << text.substr(0, 200);
        EXPECT_NE(problem.find(reason), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
        EXPECT_TRUE(read.components.empty()) << reason;
    }
}

TEST(SystemProfile, CallTextsAndPaths)
{
    ProfileCall call;
    std::string problem;
    ASSERT_TRUE(parseCallText("  h:2809/a.host_cxt/C0.rtc:Serv  Inst Op -7 ", call, problem))
        << problem;
    EXPECT_EQ(call.componentPath, "h:2809/a.host_cxt/C0.rtc");
    EXPECT_EQ(call.port, "Serv");
    EXPECT_TRUE(call.hasArgument);
    EXPECT_EQ(call.argument, -7);
    EXPECT_FALSE(parseCallText("C0 Inst Op", call, problem));
    EXPECT_FALSE(parseCallText("C0:P Inst Op 1 2", call, problem));

    EXPECT_EQ(componentSpec("h:2809/a.host_cxt/C0.rtc"), "/h:2809/a.host_cxt/C0.rtc");
    EXPECT_EQ(componentSpec("C0"), "C0");
    EXPECT_EQ(pathUriFromListing("/h:2809/a/C0.rtc"), "h:2809/a/C0.rtc");
    EXPECT_EQ(expandHost("localhost:2809/%h.host_cxt/C0.rtc", "cam1"),
              "localhost:2809/cam1.host_cxt/C0.rtc");
    EXPECT_EQ(expandHost("100%", "x"), "100%");
}

} // namespace
} // namespace client
