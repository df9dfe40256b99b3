// An ORB with its root POA active, for the tests whose ports are served and
// connected inside the test program. One per test program.
#pragma once

#include <omniORB4/CORBA.h>

#include <gtest/gtest.h>

inline CORBA::ORB_var g_orb;
inline PortableServer::POA_var g_poa;

class ServingOrbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        int argc = 0;
        g_orb = CORBA::ORB_init(argc, nullptr);
        CORBA::Object_var root = g_orb->resolve_initial_references("RootPOA");
        g_poa = PortableServer::POA::_narrow(root);
        PortableServer::POAManager_var manager = g_poa->the_POAManager();
        manager->activate();
    }
    void TearDown() override { g_orb->destroy(); }
};

inline const ::testing::Environment* const kServingOrbEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServingOrbEnvironment);
