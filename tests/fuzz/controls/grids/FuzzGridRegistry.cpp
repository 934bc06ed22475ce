// Grid layouts read from the registry: the input's lines as the stored
// values Column0, Column1 ... of a grid's key, loaded into an enhanced grid
// over a table (the in-memory dataset of the tests), saved back and loaded
// again. The grid ends with columns of the table's fields, at most one each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/grids/GdDBGrid.h"
#include "db/MemDataSet.h"
#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "rtl/Registry.h"
#include "support/FuzzSeeds.h"

namespace {

TForm* Form = nullptr;

void Store(const std::string& text) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.DeleteKey("\\Software\\GdDBGrid");
    if (!registry.OpenKey("\\Software\\GdDBGrid", true)) std::abort();
    size_t start = 0;
    for (int n = 0; n < 24 && start <= text.size(); ++n) {
        const size_t end = std::min(text.find('\n', start), text.size());
        registry.WriteString("Column" + std::to_string(n), text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnsureQtApplication();
    TRegistry::SetStoreFileName("");
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 640, 400);
    MaybeWriteFuzzSeeds({"True|NOTA,64\nTrue|ID,40\nFalse|NOME,123\nTrue|NASC,77",
                         "NOME,90\nTrue|NASC,12x\nTrue|NADA,50\nTrue|ID,40",
                         "True|ID,2147483647\nTrue|ID,-5\n|,\nTrue|\xC3\xA9,1\nTrue|NOME,99999999999999999999"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    Store(std::string(reinterpret_cast<const char*>(data), size));
    auto* table = new TMemDataSet(Form, {{"ID", ftInteger, 0}, {"NOME", ftString, 40},
                                         {"NASC", ftDate, 0}, {"NOTA", ftFloat, 0}});
    table->AddRow({Variant(1), Variant("Ana"), Variant::Null(), Variant(7.5)});
    auto* source = new TDataSource(Form);
    source->SetDataSet(table);
    auto* grid = new TGdDBGrid(Form);
    grid->SetParent(Form);
    grid->SetBounds(0, 0, 600, 300);
    grid->SetDataSource(source);
    if (size > 0 && (data[0] & 1)) table->Open();
    grid->LoadLayoutFromRegistry();
    table->Open();
    if (grid->GetColumns()->GetCount() > table->GetFieldCount()) std::abort();
    grid->SaveLayoutToRegistry();
    grid->LoadLayoutFromRegistry();
    delete grid;
    delete source;
    delete table;
    return 0;
}
