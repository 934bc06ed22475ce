// The script compiler and machine on any text: compile errors in the error
// list, run-time errors raised, and a bounded number of steps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "report/RP_Funcs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rpfuzz::Startup();
    rpInterpreter->StepLimit = 20000;
    rpfuzz::MaybeWriteSeeds({"begin\na := 1;\nif a > 0 then b := 2 else b := 3\nend",
                             "while i < 3 do i := i + 1", "repeat i := i + 1 until i >= 3",
                             "begin i := 0; 10: i := i + 1; if i < 5 then goto 10; j := i end",
                             "begin s := COPY('abc', 1, 2) // note\n{ x }\n; t[1] := s; NEWPAGE end"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > 8192) return 0;
    TStringList source, errors;
    source.SetText(std::string(reinterpret_cast<const char*>(data), size));
    rpVariables->Clear();
    rpInterpreter->PrepareScript(&source, &source, &errors);
    if (errors.GetCount() > 0) return 0;
    try {
        rpInterpreter->DoScript(&source);
    } catch (const std::exception&) {
        // Run-time errors of the language and the platform.
    }
    return 0;
}
