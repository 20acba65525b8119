#pragma once
// The crosswalk's form class: statmach_add_forms writes its base,
// TCrosswalkBase, from crosswalk.dfm; this gives the handlers their bodies.
// (A header of its own, so that the tests statmach_add_form_tests generates
// make the very same class.)

#include <iostream>

#include "crosswalk_form.h"

class TCrosswalk : public TCrosswalkBase {
public:
    using TCrosswalkBase::TCrosswalkBase;

    // Shared by two states: each says its name as it is entered.
    void Announce(platform::TObject* Sender) override {
        std::cout << static_cast<statmach::TStateControl*>(Sender)->Hint() << '\n';
    }
    void AnyoneWaiting(statmach::TStateBoolean* Sender, bool& Result) override {
        Result = FWaiting > 0;
        std::cout << Sender->Hint() << (Result ? " yes" : " no") << '\n';
        if (Result) --FWaiting;
    }

protected:
    ~TCrosswalk() override = default;  // freed by TObject::Free or its owner

private:
    int FWaiting = 2;
};
