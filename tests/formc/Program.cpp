// A program against the AllKinds form's generated base class. Built whole, it
// compiles cleanly; without one handler (FORGET_GO), its form class is
// abstract and the compiler names the missing handler; with the component
// Work renamed in the form, its use of the old field does not compile.

#include "AllKinds_form.h"

using platform::TObject;

class TAllKinds : public TAllKindsBase {
public:
    using TAllKindsBase::TAllKindsBase;
    void FormClose(TObject*, platform::TCloseAction&) override {}
    void FormCloseQuery(TObject*, bool&) override {}
    void FormHide(TObject*) override {}
    void FormShow(TObject*) override {}
    void MachineChangeState(statmach::TStateMachine*, statmach::TStateControl*, statmach::TStateControl*) override {}
    void MachineException(statmach::TStateMachine*, statmach::TStateControl*, platform::Exception*) override {}
    void Entered(TObject* Sender) override {
        if (Sender == Work) Work->SetHint("entered");
    }
    void StartExitState(TObject*) override {}
#ifndef FORGET_GO
    void GoTransition(TObject*) override {}
#endif
    void AskEnterState(statmach::TStateBoolean*, bool& Result) override { Result = true; }
    void AskExitState(TObject*) override {}
    void WorkExitState(TObject*) override {}
    void Clicked(TObject*) override {}

protected:
    ~TAllKinds() override = default;
};

platform::TForm* MakeForm(platform::TComponent* Owner) { return new TAllKinds(Owner); }
