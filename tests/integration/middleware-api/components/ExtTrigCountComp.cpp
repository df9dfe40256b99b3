// -*- C++ -*-
// Standalone program of the ExtTrigCount component, as the code generator makes it.
#include <rtm/Manager.h>
#include <rtm/NVUtil.h>
#include <stdlib.h>
#include <string>
#include "ExtTrigCount.h"

void MyModuleInit(RTC::Manager* manager)
{
    ExtTrigCountInit(manager);
    RTC::RtcBase* comp;

    // Create a component
    comp = manager->createComponent("ExtTrigCount");

    if (comp == NULL) {
        std::cerr << "Component create failed." << std::endl;
        abort();
    }

    // Example: the port list of the component, through its object reference
    RTC::RTObject_var rtobj;
    PortableServer::POA_var poa = manager->getPOA();
    CORBA::Object_var ref = poa->servant_to_reference(comp);
    rtobj = RTC::RTObject::_narrow(ref);

    RTC::PortServiceList* portlist;
    portlist = rtobj->get_ports();

    for (CORBA::ULong i(0), n(portlist->length()); i < n; ++i) {
        RTC::PortService_ptr port;
        port = (*portlist)[i];
        RTC::PortProfile_var prof = port->get_port_profile();
        std::cout << "Port" << i << " (name): " << prof->name << std::endl;
        std::cout << "- properties -" << std::endl;
        NVUtil::dump(prof->properties);
        std::cout << "-------------------------------------------------" << std::endl;
    }
    delete portlist;
    return;
}

int main(int argc, char** argv)
{
    RTC::Manager* manager;
    manager = RTC::Manager::init(argc, argv);

    // Initialize manager
    manager->init(argc, argv);

    // Set module initialization proceduer
    // This procedure will be invoked in activateManager() function.
    manager->setModuleInitProc(MyModuleInit);

    // Activate manager and register to naming service
    manager->activateManager();

    // run the manager in blocking mode
    manager->runManager();

    return 0;
}
