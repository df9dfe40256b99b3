// Strings in CDR streams go through the ORB's code set converters, so the
// unit tests have an ORB (it never serves anything). One per test program,
// however many files include this.
#ifndef TESTS_DATAPORT_ORBENVIRONMENT_H
#define TESTS_DATAPORT_ORBENVIRONMENT_H

#include <omniORB4/CORBA.h>

#include <gtest/gtest.h>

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

inline const ::testing::Environment* const kOrbEnvironment =
    ::testing::AddGlobalTestEnvironment(new OrbEnvironment);

#endif // TESTS_DATAPORT_ORBENVIRONMENT_H
