// The one rule for names in the program a form becomes, as rename, checks,
// the form compiler and the SCXML import ask it.

#include <gtest/gtest.h>

#include "platform/Component.h"
#include "platform/Identifier.h"

using namespace platform;

TEST(Identifier, OneRuleForEveryName) {
    struct TCase {
        const char* Name;
        TIdentFault Fault;
    };
    const TCase Cases[] = {
        {"Start", ifNone},
        {"_start", ifNone},
        {"a1_b2", ifNone},
        {"x", ifNone},
        {"Delete", ifNone},  // C++ is case-sensitive
        {"", ifNotIdent},
        {"1st", ifNotIdent},
        {"My Machine", ifNotIdent},
        {"a-b", ifNotIdent},
        {"caf\xc3\xa9", ifNotIdent},
        {"a.b", ifNotIdent},
        {"delete", ifKeyword},
        {"switch", ifKeyword},
        {"and_eq", ifKeyword},
        {"co_await", ifKeyword},
        {"__x", ifReserved},
        {"a__b", ifReserved},
        {"x__", ifReserved},
        {"_State1", ifReserved},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(IdentFault(C.Name), C.Fault);
        EXPECT_EQ(IsProgramIdent(C.Name), C.Fault == ifNone);
        // Every name the rule takes is one a form file can hold.
        if (C.Fault == ifNone) {
            EXPECT_TRUE(IsValidIdent(C.Name));
        }
    }
    EXPECT_STREQ(IdentFaultText(ifKeyword), "is a C++ keyword");
    EXPECT_STREQ(IdentFaultText(ifReserved), "is a name C++ reserves");
    EXPECT_STREQ(IdentFaultText(ifNotIdent), "is not a C++ identifier");
}
