// A small client of RT components built against the installed runtime alone:
// finds a component in the naming service by its name and prints each data
// port's name and data type, in the form the runtime's own rules name types.
#include <rtm/ConnectionRules.h>
#include <rtm/idl/RTCSkel.h>

#include <omniORB4/CORBA.h>
#include <omniORB4/Naming.hh>

#include <iostream>
#include <string>

namespace {

std::string stringEntry(const SDOPackage::NVList& list, const char* key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        const char* text = 0;
        if (std::string(list[i].name.in()) == key && (list[i].value >>= text))
            return text;
    }
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: TinyClient HOST:PORT PATH (such as host.host_cxt/Tiny0.rtc)\n";
        return 2;
    }
    try {
        int orb_argc = 1;
        CORBA::ORB_var orb = CORBA::ORB_init(orb_argc, argv);
        const std::string ns = std::string("corbaloc:iiop:") + argv[1] + "/NameService";
        CosNaming::NamingContext_var root =
            CosNaming::NamingContext::_narrow(orb->string_to_object(ns.c_str()));
        // "a.host_cxt/Tiny0.rtc": one name component per '/', id.kind each.
        CosNaming::Name name;
        std::string path = argv[2];
        while (!path.empty()) {
            const std::string::size_type slash = path.find('/');
            const std::string part = path.substr(0, slash);
            path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
            const std::string::size_type dot = part.rfind('.');
            name.length(name.length() + 1);
            name[name.length() - 1].id = part.substr(0, dot).c_str();
            name[name.length() - 1].kind =
                dot == std::string::npos ? "" : part.substr(dot + 1).c_str();
        }
        RTC::RTObject_var component = RTC::RTObject::_narrow(root->resolve(name));
        RTC::PortServiceList_var ports = component->get_ports();
        for (CORBA::ULong i = 0; i < ports->length(); ++i) {
            RTC::PortProfile_var profile = ports[i]->get_port_profile();
            const std::string type = stringEntry(profile->properties, "dataport.data_type");
            std::cout << profile->name.in() << " " << RTC::dataport::normalizeDataType(type)
                      << "\n";
        }
        orb->destroy();
    } catch (const CORBA::Exception& e) {
        std::cerr << "TinyClient: " << e._name() << "\n";
        return 1;
    }
    return 0;
}
