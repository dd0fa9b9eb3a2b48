/*
 * Table-driven checks of ParseGatewayAddress with network 1 renamed OTHERNET next to the board's
 * first network, NET1. Each case lists the full expected result, and every failure is expected to
 * come back as the default address with network −1, system and user 0 and an empty name. The cases
 * cover both forms, case-insensitive network names, quoted prefixes, zero and missing numbers, and
 * names holding '@' or '#'.
 */
#include "mailsort/delivery/gateway_address.h"

#include "mailsort/testing/delivery_fixture.h"

namespace {

class GatewayAddressTest : public DeliveryTest {
 protected:
  // The rename has to be written and loaded by Start before the parser can see OTHERNET.
  void SetUp() override {
    MakeBoard(2, 5);
    board->networks[1].net_name = "OTHERNET";
    board->WriteNetworks();
    Start();
  }
};

TEST_F(GatewayAddressTest, BothFormsAndTheirFailures) {
  struct Case {
    const char* text;
    bool ok;
    int network;
    uint16_t system;
    uint16_t user;
    const char* name;
  } cases[] = {
      {"OTHERNET John Smith AT 1234", true, 1, 1234, 0, "John Smith"},
      {"othernet #5 at 1234", true, 1, 1234, 5, ""},
      {"John Smith @1234.othernet", true, 1, 1234, 0, "John Smith"},
      {"#5@1234.othernet", true, 1, 1234, 5, ""},
      {"5@1234.othernet", true, 1, 1234, 5, ""},
      {"5@1234.othernet ", false, -1, 0, 0, ""},
      {"OTHERNET Pat Jones AT 12", true, 1, 12, 0, "Pat Jones"},
      {"OTHERNET Pat Jones 12", false, -1, 0, 0, ""},
      {"OTHERNET someone", false, -1, 0, 0, ""},
      {"OTHERNET #0 AT 12", false, -1, 0, 0, ""},
      {"OTHERNET John aT12", true, 1, 12, 0, "John"},
      {"NOWHERE John AT 12", false, -1, 0, 0, ""},
      {"NET1 Jim @7.OTHERNET", false, -1, 0, 0, ""},  // form 1 keeps its cut
      {"``Quoted part`` John @12.OTHERNET", true, 1, 12, 0, "John"},
      {"``a``b`` #7@3.net1", true, 0, 3, 7, ""},
      {"``x``   OTHERNET Ann AT 9", true, 1, 9, 0, "Ann"},
      {"Jo@Ann@12.OTHERNET", true, 1, 12, 0, "Jo@Ann"},
      {"#abc@12.OTHERNET", true, 1, 12, 0, "#abc"},
      {"John@0.OTHERNET", false, -1, 0, 0, ""},
      {" @12.OTHERNET", false, -1, 0, 0, ""},
      {"John@12", false, -1, 0, 0, ""},
      {"John@12.NOWHERE", false, -1, 0, 0, ""},
      {"", false, -1, 0, 0, ""},
  };
  // All five fields are compared for each case, so leftovers from a partly parsed address also
  // fail.
  for (const Case& c : cases) {
    const GatewayAddress a = ParseGatewayAddress(c.text);
    EXPECT_EQ(a.ok, c.ok) << c.text;
    EXPECT_EQ(a.network, c.network) << c.text;
    EXPECT_EQ(a.system, c.system) << c.text;
    EXPECT_EQ(a.user, c.user) << c.text;
    EXPECT_EQ(a.name, c.name) << c.text;
  }
}

}  // namespace
