// A program of the usual shape built with statmach_add_forms from a form with
// sub-diagrams three levels deep (Order.dfm: Main runs CheckoutDiagram
// through its sub-state Checkout, which runs VerifyDiagram through Verify).
// It opens its live endpoint waiting for a peer, says where on its standard
// error ("live at PATH"), runs Main to its end and goes.

#include <iostream>
#include <memory>

#include "Order_form.h"
#include "platform/Application.h"
#include "platform/backend/Headless.h"
#include "statmach/Register.h"
#include "statmach/live/Live.h"

using namespace platform;

class TOrder : public TOrderBase {
public:
    using TOrderBase::TOrderBase;

protected:
    ~TOrder() override = default;
};

int main() {
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    int Status = 0;
    try {
        Application->Initialize();
        statmach::RegisterStatmachClasses();
        TOrder* Form = nullptr;
        Application->CreateForm(Form);
        statmach::live::TLiveOptions Live;
        Live.WaitForPeer = true;
        std::cerr << "nested-order: live at " << statmach::live::StartLiveEndpoint(Live) << std::endl;
        Form->Main->Execute();
        // The loop ends when nothing more can come: the run is over.
        Application->Run();
        if (Form->Main->State() != Form->Finish) {
            std::cerr << "nested-order: the run ended at " << (Form->Main->State() ? Form->Main->State()->Name() : "nil")
                      << ", not at Finish\n";
            Status = 1;
        }
    } catch (const Exception& E) {
        std::cerr << "nested-order: " << E.Message() << '\n';
        Status = 1;
    }
    statmach::live::StopLiveEndpoint();
    TObject::Free(Application);
    Application = nullptr;
    return Status;
}
