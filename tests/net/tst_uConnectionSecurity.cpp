// Which server addresses make a login send the server password readable on the way: plain HTTP to anything but
// this machine's loopback.
#include "net/uConnectionSecurity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One address case. Name becomes the suffix of the test's name through the instantiation's name
// generator. Address is passed to the check as UTF-8 text, and InTheClear is the answer the check
// must give.
struct TAddressCase
{
    const char* Name;
    const char* Address;
    bool InTheClear;
};

// Has no members of its own. It only ties the fixture to TAddressCase, so TEST_P reads each case
// through GetParam().
class ConnectionSecurity : public testing::TestWithParam<TAddressCase>
{
};

TEST_P(ConnectionSecurity, PlainHttpOutsideTheLoopbackSendsThePasswordInTheClear)
{
    // The address is streamed after a failed comparison, so the report shows the exact text that
    // was checked and not just the case name.
    EXPECT_EQ(SendsPasswordInTheClear(QString::fromUtf8(GetParam().Address)), GetParam().InTheClear)
        << GetParam().Address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ConnectionSecurity,
    testing::Values(TAddressCase{"LoopbackIPv4", "http://127.0.0.1", false},
                    TAddressCase{"LoopbackIPv4OtherAddress", "http://127.0.0.2", false},
                    TAddressCase{"LoopbackIPv4Last", "http://127.255.255.254/", false},
                    TAddressCase{"LoopbackIPv6", "http://[::1]", false},
                    TAddressCase{"LoopbackIPv4MappedIntoIPv6", "http://[::ffff:127.0.0.1]", false},
                    TAddressCase{"Localhost", "http://localhost", false},
                    TAddressCase{"LocalhostUpperCaseWithDot", "HTTP://LocalHost./", false},
                    TAddressCase{"NoSchemeLocalhost", "localhost", false},
                    TAddressCase{"HttpsRemote", "https://dms.example.org", false},
                    TAddressCase{"HttpsUpperCase", "HTTPS://dms.example.org/", false},
                    TAddressCase{"HttpRemoteName", "http://dms.example.org", true},
                    TAddressCase{"HttpPrivateNetwork", "http://192.168.1.20", true},
                    TAddressCase{"HttpLinkLocalIPv6", "http://[fe80::1]", true},
                    TAddressCase{"HttpAllAddresses", "http://0.0.0.0", true},
                    TAddressCase{"HttpMappedRemote", "http://[::ffff:10.0.0.1]", true},
                    TAddressCase{"NoSchemeRemote", "dms.example.org", true},
                    TAddressCase{"NameThatStartsLikeLoopback", "http://127.0.0.1.example.org", true},
                    TAddressCase{"NameThatEndsInLocalhost", "http://evil-localhost", true},
                    TAddressCase{"SubdomainOfLocalhost", "http://dms.localhost", true},
                    // The HTTP library connects to 127.0.0.1 for these as well.
                    TAddressCase{"ShorthandLoopback", "http://127.1", false},
                    TAddressCase{"DecimalLoopback", "http://2130706433", false}, TAddressCase{"Empty", "", true},
                    TAddressCase{"NotAnAddress", "http://", true}),
    [](const testing::TestParamInfo<TAddressCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
