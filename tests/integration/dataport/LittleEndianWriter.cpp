// A stand-in for a writer that ignores the negotiated byte order: it
// connects a port of its own to an InPort asking for big-endian records, as
// a tool may, and then sends every record little-endian anyway.
//
//   littleendian_writer COMPONENT_IOR_FILE PORT_NAME COUNT
//
// Prints "sent N of COUNT" (records the InPort answered PORT_OK) and exits 0
// when all were taken.
#include <rtm/DataPortRecord.h>
#include <rtm/PortBase.h>

#include "DataPort.hh"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string stringProperty(const SDOPackage::NVList& list, const char* key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        const char* value = nullptr;
        if (std::string(list[i].name.in()) == key && (list[i].value >>= value) && value)
            return value;
    }
    return "";
}

class StandInOutPort : public RTC::PortBase {
public:
    StandInOutPort()
        : RTC::PortBase("standin.out")
    {
        addProperty("port.port_type", "DataOutPort");
    }

    OpenRTM::InPortCdr_var inport;

protected:
    RTC::ReturnCode_t publishInterfaces(RTC::ConnectorProfile&) override { return RTC::RTC_OK; }
    RTC::ReturnCode_t subscribeInterfaces(const RTC::ConnectorProfile& profile) override
    {
        int no_args = 0;
        CORBA::ORB_var orb = CORBA::ORB_init(no_args, nullptr);
        CORBA::Object_var object = orb->string_to_object(
            stringProperty(profile.properties, "dataport.corba_cdr.inport_ior").c_str());
        inport = OpenRTM::InPortCdr::_narrow(object);
        return CORBA::is_nil(inport) ? RTC::RTC_ERROR : RTC::RTC_OK;
    }
    void unsubscribeInterfaces(const RTC::ConnectorProfile&) override { }
};

RTC::PortService_ptr findPort(RTC::RTObject_ptr component, const std::string& name)
{
    RTC::PortServiceList_var ports = component->get_ports();
    for (CORBA::ULong i = 0; i < ports->length(); ++i) {
        RTC::PortProfile_var profile = ports[i]->get_port_profile();
        std::string port_name = profile->name.in();
        if (port_name.size() >= name.size() &&
            port_name.compare(port_name.size() - name.size(), name.size(), name) == 0)
            return RTC::PortService::_duplicate(ports[i]);
    }
    return RTC::PortService::_nil();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: littleendian_writer COMPONENT_IOR_FILE PORT_NAME COUNT\n";
        return 2;
    }
    std::string ior;
    std::ifstream(argv[1]) >> ior;
    const int count = std::stoi(argv[3]);

    int orb_argc = 0;
    CORBA::ORB_var orb = CORBA::ORB_init(orb_argc, nullptr);
    CORBA::Object_var poa_object = orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var poa = PortableServer::POA::_narrow(poa_object);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();

    CORBA::Object_var object = orb->string_to_object(ior.c_str());
    RTC::RTObject_var component = RTC::RTObject::_narrow(object);
    RTC::PortService_var target = findPort(component, argv[2]);
    if (CORBA::is_nil(target)) {
        std::cerr << "littleendian_writer: no port " << argv[2] << "\n";
        return 1;
    }

    auto* port = new StandInOutPort;
    port->activatePort(poa);
    RTC::ConnectorProfile profile;
    profile.name = "standin";
    profile.connector_id = "";
    profile.ports.length(2);
    profile.ports[0] = RTC::PortService::_duplicate(port->getPortRef());
    profile.ports[1] = RTC::PortService::_duplicate(target);
    const char* properties[][2] = {{"dataport.interface_type", "corba_cdr"},
                                   {"dataport.dataflow_type", "push"},
                                   {"dataport.subscription_type", "flush"},
                                   {"dataport.data_type", "IDL:RTC/CameraImage:1.0"},
                                   {"dataport.serializer.cdr.endian", "big"}};
    profile.properties.length(5);
    for (CORBA::ULong i = 0; i < 5; ++i) {
        profile.properties[i].name = properties[i][0];
        profile.properties[i].value <<= properties[i][1];
    }
    if (port->connect(profile) != RTC::RTC_OK) {
        std::cerr << "littleendian_writer: connect failed\n";
        return 1;
    }

    int taken = 0;
    for (int n = 0; n < count; ++n) {
        RTC::CameraImage image;
        image.tm.sec = static_cast<CORBA::ULong>(n);
        image.tm.nsec = 0;
        image.width = 8;
        image.height = 4;
        image.bpp = 24;
        image.fDiv = 0;
        image.pixels.length(8 * 4 * 3);
        for (CORBA::ULong i = 0; i < image.pixels.length(); ++i)
            image.pixels[i] = static_cast<CORBA::Octet>(n + i);
        // Little-endian whatever the connection said.
        RTC::MarshalledRecord record(true);
        RTC::marshalRecord(image, record);
        OpenRTM::CdrData data(static_cast<CORBA::ULong>(record.size()));
        data.length(static_cast<CORBA::ULong>(record.size()));
        record.copyTo(data.get_buffer());
        if (port->inport->put(data) == OpenRTM::PORT_OK)
            ++taken;
    }
    std::cout << "sent " << taken << " of " << count << std::endl;
    port->deactivatePort();
    port->_remove_ref();
    orb->destroy();
    return taken == count ? 0 : 1;
}
