// Corvanel's entry point.
#include "ui/main/main.h"
#include "components/runtime/application.h"
#include "components/runtime/program.h"

using components::Application;
using components::RequireDerivedFormResource;
using components::RunProgram;

int main(int argc, char* argv[])
{
    // RequireDerivedFormResource is set first, so it already holds when CreateForm gets frmMain;
    // whatever RunProgram returns becomes the process's exit status.
    return RunProgram(argc, argv, [] {
        RequireDerivedFormResource = true;
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->Run();
    });
}
