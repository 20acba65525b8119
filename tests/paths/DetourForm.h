#pragma once
// A program whose handler sends the machine where the diagram does not:
// entering Detour, it requests Plain instead of going on to Done. The tests
// generated from the diagram's runs must fail exactly through Detour.

#include "Detour_form.h"

class TDetourForm : public TDetourFormBase {
public:
    using TDetourFormBase::TDetourFormBase;

    void AskEnterState(statmach::TStateBoolean*, bool& Result) override { Result = true; }
    void PlainEnterState(platform::TObject*) override {}
    void DetourEnterState(platform::TObject*) override { Machine->ChangeState(Plain); }

protected:
    ~TDetourForm() override = default;  // freed by TObject::Free or its owner
};
