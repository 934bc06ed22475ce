/*
 * Writes components to a stream as tagged binary values and builds them again from it. A component
 * is its class name, its name, its properties up to a list end, then its child components up to a
 * second one. Both directions run through the instance's own DefineProperties: the writer emits
 * each property that has data, while the reader takes one name from the stream and lets the
 * matching definition read the value. Classes must be registered before a stream that names them
 * is read, since the factory is looked up by class name in a table guarded by a mutex.
 */
#include "rtl/Filer.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// Children nested deeper than this are refused (a damaged or hostile
// stream would otherwise recurse without end).
constexpr int MaxComponentDepth = 64;

struct TClassTable {
    std::mutex Lock;
    std::map<std::string, TComponentFactory> Factories;
};

TClassTable& Classes() {
    // Built on first use, so registrations made during static initialization find it ready
    // whatever the order of the source files.
    static TClassTable table;
    return table;
}

[[noreturn]] void InvalidValue() { throw EReadError("Valor de propriedade inválido"); }

}  // namespace

void RegisterComponentClass(const std::string& className, TComponentFactory factory) {
    TClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.Lock);
    table.Factories[className] = std::move(factory);
}

bool IsComponentClassRegistered(const std::string& className) {
    TClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.Lock);
    return table.Factories.count(className) != 0;
}

// ---------------------------------------------------------------------------
// TWriter

void TWriter::WriteValue(TValueType value) {
    const auto tag = static_cast<uint8_t>(value);
    FStream->WriteBuffer(&tag, 1);
}

// Takes the smallest of three sizes, with the tag telling ReadInteger how many bytes follow: 100
// goes as vaInt8 and one byte, 300 as vaInt16 and the bytes 44 and 1.
void TWriter::WriteInteger(int32_t value) {
    uint8_t bytes[4];
    int size;
    if (value >= INT8_MIN && value <= INT8_MAX) {
        WriteValue(TValueType::vaInt8);
        size = 1;
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        WriteValue(TValueType::vaInt16);
        size = 2;
    } else {
        WriteValue(TValueType::vaInt32);
        size = 4;
    }
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    FStream->WriteBuffer(bytes, size);
}

void TWriter::WriteBoolean(bool value) { WriteValue(value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteShortString(const std::string& value) {
    if (value.size() > 255) throw EWriteError("Nome longo demais para o arquivo de formulário: " + value.substr(0, 32));
    const auto length = static_cast<uint8_t>(value.size());
    FStream->WriteBuffer(&length, 1);
    FStream->WriteBuffer(value.data(), length);
}

void TWriter::WriteString(const std::string& value) {
    if (value.size() <= 255) {
        WriteValue(TValueType::vaString);
        WriteShortString(value);
        return;
    }
    if (value.size() > INT32_MAX) throw EWriteError("Texto longo demais para o arquivo de formulário");
    WriteValue(TValueType::vaLString);
    const auto size = static_cast<uint32_t>(value.size());
    const uint8_t bytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    FStream->WriteBuffer(bytes, 4);
    FStream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
}

void TWriter::WriteIdent(const std::string& value) {
    WriteValue(TValueType::vaIdent);
    WriteShortString(value);
}

void TWriter::WriteBinary(const void* data, int32_t size) {
    if (size < 0) throw EWriteError("Tamanho de dados inválido");
    WriteValue(TValueType::vaBinary);
    const auto u = static_cast<uint32_t>(size);
    const uint8_t bytes[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    FStream->WriteBuffer(bytes, 4);
    FStream->WriteBuffer(data, size);
}

void TWriter::WriteProperties(TPersistent* instance) {
    if (auto* defines = dynamic_cast<IFilerProperties*>(instance)) defines->DefineProperties(this);
    WriteListEnd();
}

// Recurses through the children that GetChildren hands to the callback; the closing list end is
// written even with no children, as ReadComponent looks for it.
void TWriter::WriteComponent(TComponent* component) {
    WriteShortString(component->ClassName());
    WriteShortString(component->GetName());
    WriteProperties(component);
    if (auto* parent = dynamic_cast<IFilerChildren*>(component))
        parent->GetChildren([this](TComponent* child) { WriteComponent(child); });
    WriteListEnd();
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& writeData,
                             bool hasData) {
    if (!hasData || !writeData) return;
    WriteShortString(name);
    writeData(this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc& writeData,
                                   bool hasData) {
    if (!hasData || !writeData) return;
    // Collected in memory first because the length goes before the bytes.
    TMemoryStream bytes;
    writeData(&bytes);
    if (bytes.GetSize() > INT32_MAX) throw EWriteError("Dados longos demais para o arquivo de formulário");
    WriteShortString(name);
    WriteBinary(bytes.Memory(), static_cast<int32_t>(bytes.GetSize()));
}

// ---------------------------------------------------------------------------
// TReader

int64_t TReader::Remaining() { return FStream->GetSize() - FStream->GetPosition(); }

void TReader::ReadBytes(void* buffer, int64_t count) {
    if (count < 0 || count > Remaining()) throw EReadError("Fim de fluxo inesperado");
    FStream->ReadBuffer(buffer, count);
}

TValueType TReader::ReadValue() {
    uint8_t tag = 0;
    ReadBytes(&tag, 1);
    return static_cast<TValueType>(tag);
}

TValueType TReader::NextValue() {
    const TValueType value = ReadValue();
    FStream->Seek(-1, soCurrent);
    return value;
}

void TReader::ReadListBegin() {
    if (ReadValue() != TValueType::vaList) InvalidValue();
}

void TReader::ReadListEnd() {
    if (ReadValue() != TValueType::vaNull) InvalidValue();
}

int32_t TReader::ReadInteger() {
    int size;
    switch (ReadValue()) {
        case TValueType::vaInt8: size = 1; break;
        case TValueType::vaInt16: size = 2; break;
        case TValueType::vaInt32: size = 4; break;
        default: InvalidValue();
    }
    uint8_t bytes[4] = {};
    ReadBytes(bytes, size);
    uint32_t u = 0;
    for (int i = 0; i < size; ++i) u |= uint32_t(bytes[i]) << (8 * i);
    // The cast to the stored width brings the sign back: the byte 255 read as vaInt8 is -1, where
    // the plain u would be 255.
    if (size == 1) return static_cast<int8_t>(u);
    if (size == 2) return static_cast<int16_t>(u);
    return static_cast<int32_t>(u);
}

bool TReader::ReadBoolean() {
    switch (ReadValue()) {
        case TValueType::vaTrue: return true;
        case TValueType::vaFalse: return false;
        default: InvalidValue();
    }
}

std::string TReader::ReadShortString() {
    uint8_t length = 0;
    ReadBytes(&length, 1);
    std::string text(length, '\0');
    ReadBytes(text.data(), length);
    return text;
}

std::string TReader::ReadString() {
    switch (ReadValue()) {
        case TValueType::vaString: return ReadShortString();
        case TValueType::vaLString: {
            uint8_t bytes[4];
            ReadBytes(bytes, 4);
            const uint32_t size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
            // A damaged length is refused before memory of up to 4 GB is set aside for it.
            if (size > Remaining()) throw EReadError("Fim de fluxo inesperado");
            std::string text(size, '\0');
            ReadBytes(text.data(), size);
            return text;
        }
        default: InvalidValue();
    }
}

std::string TReader::ReadIdent() {
    if (ReadValue() != TValueType::vaIdent) InvalidValue();
    return ReadShortString();
}

// Each turn puts the stored name in FPropName and runs the instance's definitions; the one that
// matches clears it and reads the value. A name still there afterwards was claimed by none, and
// reading stops, as the stream stands at a value nobody has consumed.
void TReader::ReadProperties(TPersistent* instance) {
    while (!EndOfList()) {
        FPropName = ReadShortString();
        const std::string name = FPropName;
        if (auto* defines = dynamic_cast<IFilerProperties*>(instance)) defines->DefineProperties(this);
        if (!FPropName.empty()) {
            FPropName.clear();
            throw EReadError(Format("Propriedade %s não existe", name));
        }
    }
    ReadListEnd();
}

// Reads what WriteComponent wrote, calling itself for the children with the same owner and this
// instance as parent. FDepth is 0 in the outermost call, so 64 levels are read and the 65th
// throws.
TComponent* TReader::ReadComponent(TComponent* owner, TComponent* parent) {
    if (FDepth >= MaxComponentDepth) throw EReadError("Componentes aninhados demais");
    const std::string className = ReadShortString();
    const std::string name = ReadShortString();
    TComponentFactory factory;
    {
        // The factory is copied out so that it runs after the lock is released; the mutex is not
        // recursive, and a factory that used the class table under it would block itself.
        TClassTable& table = Classes();
        std::lock_guard<std::mutex> guard(table.Lock);
        auto found = table.Factories.find(className);
        if (found != table.Factories.end()) factory = found->second;
    }
    if (!factory) throw EReadError(Format("Classe %s não encontrada", className));
    const bool outermost = FDepth == 0;
    // Instances of an earlier successful read are in use elsewhere by now; kept in the list, they
    // would be deleted if this read failed.
    if (outermost) FCreated.clear();
    TComponent* const instance = factory(owner);
    FCreated.push_back(instance);
    TComponent* const outer = FParent;
    // Raised only after the factory has returned, so a factory that throws leaves the count
    // balanced.
    ++FDepth;
    try {
        if (!name.empty()) instance->SetName(name);
        instance->BeginLoading();
        ReadProperties(instance);
        if (parent) {
            if (auto* child = dynamic_cast<IFilerChild*>(instance)) child->SetParentComponent(parent);
            // Read with no owner, a child is kept only by the parent that
            // takes it; one the parent does not take would belong to nobody.
            if (!instance->GetOwner())
                throw EReadError(Format("Classe %s não cabe em %s", className, parent->ClassName()));
        }
        // Holds this instance while its children are read; outer puts the former one back on both
        // ways out.
        FParent = instance;
        while (!EndOfList()) ReadComponent(owner, instance);
        ReadListEnd();
        FParent = outer;
        --FDepth;
    } catch (...) {
        FParent = outer;
        --FDepth;
        // The outermost call frees what the failed image made, the latest
        // (the innermost children) first.
        if (outermost) {
            // An inner call only rethrows, since its instances are in this same list and deleting
            // them there would free them twice.
            for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
            FCreated.clear();
        }
        throw;
    }
    // The children have ended their loading by now, each at the end of its own call, so a parent
    // ends last.
    instance->EndLoading();
    return instance;
}

// The hasData argument is ignored: the name in the stream decides. FPropName is cleared before
// readData, which marks the property as taken and keeps a later definition of the same name from
// reading again.
void TReader::DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc&, bool) {
    if (FPropName.empty() || !readData || !AnsiSameText(name, FPropName)) return;
    FPropName.clear();
    readData(this);
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc&,
                                   bool) {
    if (FPropName.empty() || !readData || !AnsiSameText(name, FPropName)) return;
    FPropName.clear();
    if (ReadValue() != TValueType::vaBinary) InvalidValue();
    uint8_t bytes[4];
    ReadBytes(bytes, 4);
    const uint32_t size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    if (size > Remaining()) throw EReadError("Fim de fluxo inesperado");
    TMemoryStream data;
    data.SetSize(size);
    // Copied whole into data, so the stream stands right after the block even if readData leaves
    // bytes unread.
    ReadBytes(data.Memory(), size);
    data.SetPosition(0);
    readData(&data);
}
