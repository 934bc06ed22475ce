// The form-file filer: a writer and a reader of the binary form-file image of
// components and of the properties that persistent objects define for it
// (DefineProperties), in the binary value format.
//
// A value is a one-byte type tag and its data (integers little-endian):
//   vaNull          the end of a list (of values, properties or children)
//   vaList          values up to a vaNull
//   vaInt8/16/32    a signed integer of 1, 2 or 4 bytes
//   vaString        a length byte and at most 255 bytes of text
//   vaLString       a 32-bit length and the text
//   vaIdent         an identifier, as vaString
//   vaFalse/vaTrue  a Boolean
//   vaBinary        a 32-bit size and raw bytes
// A component is its class name and its name (short strings: a length byte
// and the bytes), its properties as a property name (short string) and a
// value each, a zero byte, then its child components and a zero byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/Classes.h"

enum class TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaLString = 12,
};

class TReader;
class TWriter;
using TReaderProc = std::function<void(TReader* reader)>;
using TWriterProc = std::function<void(TWriter* writer)>;
using TStreamProc = std::function<void(TStream* stream)>;

// What a persistent object's DefineProperties is given: the writer or the
// reader, which calls back the procedures of the property at hand.
class TFiler : public TObject {
public:
    explicit TFiler(TStream* stream) : FStream(stream) {}
    TStream* GetStream() const { return FStream; }
    // The object written before, whose values need not be written again
    // (none by default: every value that has data is written).
    TPersistent* GetAncestor() const { return FAncestor; }
    void SetAncestor(TPersistent* value) { FAncestor = value; }
    // A property written by writeData with the writer's value routines and
    // read back by readData. It is written only when hasData is true.
    virtual void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                                bool hasData) = 0;
    // A property of raw bytes, written by writeData into a stream and read
    // back by readData from a stream holding just those bytes.
    virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                      const TStreamProc& writeData, bool hasData) = 0;

protected:
    TStream* FStream;
    TPersistent* FAncestor = nullptr;
};

// An object with properties of its own in its form-file image: it defines
// them on the filer, which writes or reads the one at hand.
class IFilerProperties {
public:
    virtual ~IFilerProperties() = default;
    virtual void DefineProperties(TFiler* filer) = 0;
};

// A component whose form-file image holds child components.
class IFilerChildren {
public:
    virtual ~IFilerChildren() = default;
    virtual void GetChildren(const std::function<void(TComponent*)>& proc) = 0;
};

// A component that learns which component it was read inside.
class IFilerChild {
public:
    virtual ~IFilerChild() = default;
    virtual void SetParentComponent(TComponent* parent) = 0;
};

// The classes the reader can create, by class name.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterComponentClass(const std::string& className, TComponentFactory factory);
bool IsComponentClassRegistered(const std::string& className);

class TWriter : public TFiler {
public:
    explicit TWriter(TStream* stream) : TFiler(stream) {}

    void WriteValue(TValueType value);
    void WriteListBegin() { WriteValue(TValueType::vaList); }
    void WriteListEnd() { WriteValue(TValueType::vaNull); }
    // In the smallest integer form that holds it.
    void WriteInteger(int32_t value);
    void WriteBoolean(bool value);
    // A short string up to 255 bytes, a long one beyond.
    void WriteString(const std::string& value);
    void WriteIdent(const std::string& value);
    void WriteBinary(const void* data, int32_t size);

    // The properties instance defines (none unless it implements
    // IFilerProperties), then the end of the list.
    void WriteProperties(TPersistent* instance);
    // The component's image with its children.
    void WriteComponent(TComponent* component);

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

private:
    void WriteShortString(const std::string& value);
};

// Every length and size read is checked against what the stream holds; a
// value of another type than the one asked for, an unknown property or
// class, and a stream that ends early raise EReadError.
class TReader : public TFiler {
public:
    explicit TReader(TStream* stream) : TFiler(stream) {}

    TValueType ReadValue();
    // The type of the next value, not read.
    TValueType NextValue();
    // True at a list's end marker (not read).
    bool EndOfList() { return NextValue() == TValueType::vaNull; }
    void ReadListBegin();
    void ReadListEnd();
    int32_t ReadInteger();
    bool ReadBoolean();
    std::string ReadString();
    std::string ReadIdent();

    // Properties up to the end of the list, each handed to the one that
    // instance defines under its name.
    void ReadProperties(TPersistent* instance);
    // Creates a component of the class the stream names, owned by owner and
    // read inside parent (none for the outermost one), with its children.
    TComponent* ReadComponent(TComponent* owner, TComponent* parent = nullptr);
    // The component whose children are being read (null outside).
    TComponent* GetParent() const { return FParent; }

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

private:
    std::string ReadShortString();
    void ReadBytes(void* buffer, int64_t count);
    int64_t Remaining();
    std::string FPropName;   // the property being read, until one takes it
    TComponent* FParent = nullptr;
    int FDepth = 0;
    std::vector<TComponent*> FCreated;   // by the outermost ReadComponent

};
