/*
 * Implements the base containers, streams, string lists, component ownership and collections of
 * the runtime. Concrete streams supply Read, Write and Seek, on which the base stream builds
 * sizing, exact transfers and copying. TStrings builds its text, name-value and delimited forms on
 * a few list primitives, which TStringList provides over one vector and partly replaces with
 * direct versions. Components and collection items are linked with their parent from both sides,
 * so insertion, removal and deletion must keep the two in step. String lists and collections hold
 * back change events while an update count is above zero.
 */
#include "rtl/Classes.h"
#include "rtl/RtlConsts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>

namespace {

constexpr const char* SListCountError = "Contagem da lista fora dos limites (%d)";
constexpr const char* SSortedListError = "Operação não permitida em lista ordenada";
constexpr const char* SDuplicateString = "A lista não permite duplicatas";

// String list failures raise their own exception type, apart from the EListError of TList. The
// message must have a %d for data.
[[noreturn]] void StringListError(const char* msg, int data) {
    throw EStringListError(Format(msg, data));
}

}  // namespace

// ---------------------------------------------------------------------------
// TList

TList::~TList() = default;

void TList::Error(const char* msg, int data) { throw EListError(Format(msg, data)); }

// Valid positions run from 0 to GetCount() - 1, so an empty list refuses every index.
void TList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) Error(SListIndexError, index);
}

// A null item is stored and counted like any other but is not announced. Notify runs once the item
// is already in the list.
int TList::Add(void* item) {
    int index = GetCount();
    FList.push_back(item);
    FCapacity = std::max(FCapacity, static_cast<int>(FList.capacity()));
    if (item) Notify(item, lnAdded);
    return index;
}

// index may equal GetCount(), which appends. CheckIndex would refuse that value, hence the
// separate test.
void TList::Insert(int index, void* item) {
    if (index < 0 || index > GetCount()) Error(SListIndexError, index);
    FList.insert(FList.begin() + index, item);
    FCapacity = std::max(FCapacity, static_cast<int>(FList.capacity()));
    if (item) Notify(item, lnAdded);
}

// The entry is taken out before Notify runs, so an override that frees the item is not left with
// the list still holding this entry.
void TList::Delete(int index) {
    CheckIndex(index);
    void* item = FList[index];
    FList.erase(FList.begin() + index);
    if (item) Notify(item, lnDeleted);
}

// Takes out the first match only, so a pointer stored twice stays once. Returns the position it
// had, or -1 when it was not found.
int TList::Remove(void* item) {
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

// Like Remove, but reports lnExtracted instead of lnDeleted, so an override that frees deleted
// items can tell that this one is being handed back to the caller.
void* TList::Extract(void* item) {
    int index = IndexOf(item);
    if (index < 0) return nullptr;
    FList.erase(FList.begin() + index);
    if (item) Notify(item, lnExtracted);
    return item;
}

int TList::IndexOf(const void* item) const {
    auto it = std::find(FList.begin(), FList.end(), item);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FList[index1], FList[index2]);
}

// newIndex is the position the item has afterwards. Moving 0 to 2 in [a, b, c, d] rotates the
// first three entries by one and gives [b, c, a, d]. No Notify is sent, as nothing enters or
// leaves the list.
void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    auto begin = FList.begin();
    if (curIndex < newIndex)
        std::rotate(begin + curIndex, begin + curIndex + 1, begin + newIndex + 1);
    else
        std::rotate(begin + newIndex, begin + curIndex, begin + curIndex + 1);
}

// The items have to go first: SetCapacity refuses a capacity below the current count.
void TList::Clear() {
    SetCount(0);
    SetCapacity(0);
}

// Drops the null entries and closes the gaps, keeping the order of the rest. Nulls are never
// announced, so no Notify is due.
void TList::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }

void* TList::First() const { return Get(0); }

// On an empty list this asks for index -1 and so raises the index error.
void* TList::Last() const { return Get(GetCount() - 1); }

// compare returns a negative number when a goes before b. Items that compare equal keep their
// relative order.
void TList::Sort(const TListSortCompare& compare) {
    // A merge sort stays inside the list even with an inconsistent comparison.
    std::stable_sort(FList.begin(), FList.end(),
                     [&](void* a, void* b) { return compare(a, b) < 0; });
}

void* TList::Get(int index) const {
    CheckIndex(index);
    return FList[index];
}

void TList::Put(int index, void* item) {
    CheckIndex(index);
    void* old = FList[index];
    // Storing the same pointer again must not report it as deleted, since an override may free it
    // while the list still holds it.
    if (old == item) return;
    FList[index] = item;
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
}

// Growing fills the new places with null and sends no Notify.
void TList::SetCount(int count) {
    if (count < 0) Error(SListCountError, count);
    if (count > GetCount()) {
        FList.resize(count, nullptr);
        FCapacity = std::max(FCapacity, count);
        return;
    }
    // Shrinking goes through Delete, from the end, so that each dropped item is announced and no
    // entry has to be shifted.
    for (int i = GetCount() - 1; i >= count; --i) Delete(i);
}

// FCapacity is the figure the list keeps for itself and can be lower than what the vector holds:
// going from 10 to 5 sets FCapacity to 5, while reserve releases nothing. A capacity of 0 gets
// this far only with an empty list.
void TList::SetCapacity(int capacity) {
    if (capacity < GetCount()) Error(SListCapacityError, capacity);
    FCapacity = capacity;
    if (capacity == 0)
        FList.shrink_to_fit();
    else
        FList.reserve(capacity);
}

// ---------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(const TPersistent* source) {
    // The second half of a double dispatch: a class that does not know the source's type ends up
    // here, and the source gets its chance to write itself into this object through AssignTo. A
    // null source raises EConvertError.
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw EConvertError(Format("Não é possível atribuir %s a %s", "nil", ClassName()));
}

// The end of the chain: reached when neither the target's Assign nor the source's AssignTo handles
// the pair, so it must not call Assign again.
void TPersistent::AssignTo(TPersistent* dest) const {
    throw EConvertError(Format("Não é possível atribuir %s a %s", ClassName(),
                               dest ? dest->ClassName() : std::string("nil")));
}

// ---------------------------------------------------------------------------
// Streams

int64_t TStream::GetSize() {
    // Measures by seeking to the end and back, so it needs a stream that can seek. The old
    // position is restored last.
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {}

// Read may return fewer bytes than asked; this form turns a short count into EReadError. The
// buffer may already be partly filled by then. A count of 0 does not reach Read at all.
void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Erro de leitura do fluxo");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Erro de escrita no fluxo");
}

// A count of 0 means the whole source from its start, not nothing. Any other count copies from the
// source's current position. Writing begins at this stream's own position.
int64_t TStream::CopyFrom(TStream* source, int64_t count) {
    if (count == 0) {
        source->SetPosition(0);
        count = source->GetSize();
    }
    const int64_t result = count;
    char buffer[65536];
    while (count > 0) {
        // Copies in blocks of at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. A
        // short read or write throws, so reaching the end means the full count was copied.
        int64_t n = std::min<int64_t>(count, sizeof buffer);
        source->ReadBuffer(buffer, n);
        WriteBuffer(buffer, n);
        count -= n;
    }
    return result;
}

// fmCreate is compared as a whole value and makes or empties the file. For other modes only the
// two lowest bits are looked at, to choose the access; sharing bits such as fmShareDenyWrite have
// no effect here.
TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
    if (mode == fmCreate) {
        FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(
                Format("Não é possível criar o arquivo \"%s\". %s", fileName, SysErrorMessage(errno)));
        FBuffered = true;
        return;
    }
    int flags = O_CLOEXEC;
    switch (mode & 3) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    FHandle = ::open(fileName.c_str(), flags);
    // Kept at once, because the fstat and close calls below may overwrite errno before the message
    // is built.
    int error = errno;
    if (FHandle >= 0) {
        struct stat st;
        // POSIX lets a directory be opened for reading, and the failure would come only at the
        // first read. Turning it into EISDIR here reports it as an open error.
        if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(FHandle);
            FHandle = -1;
            error = EISDIR;
        }
    }
    if (FHandle < 0)
        throw EFOpenError(
            Format("Não é possível abrir o arquivo \"%s\". %s", fileName, SysErrorMessage(error)));
    // Only a file that can be written gets the write buffer.
    FBuffered = (flags & O_ACCMODE) != O_RDONLY;
}

// Pending bytes are written before the handle is closed. The catch is needed because a destructor
// that lets an exception out ends the program.
TFileStream::~TFileStream() {
    try {
        Flush();
    } catch (...) {
        // Nothing can be told from here; a writer that must know calls Flush.
    }
    if (FHandle >= 0) ::close(FHandle);
}

void TFileStream::Flush() {
    if (FPending == 0) return;
    const auto count = static_cast<int64_t>(FPending);
    // The bytes are dropped whether or not they were written, so a failure
    // is told once.
    FPending = 0;
    if (WriteThrough(FBuffer.get(), count) != count) throw EWriteError("Erro de escrita no fluxo");
}

// Pending writes go out first, both so that they can be read back and so that the file offset
// matches the position the caller sees.
int64_t TFileStream::Read(void* buffer, int64_t count) {
    Flush();
    int64_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(count - done));
        // A signal can interrupt the call before any byte is moved; that is no error, so the call
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        // 0 is the end of the file and a negative value an error. Both end the loop with the count
        // so far, and it is for the caller to notice that it is short.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// Writes past the buffer, repeating until all is out, since write may accept only part of a block.
// Returns less than count on failure.
int64_t TFileStream::WriteThrough(const void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// Small writes gather in FBuffer and count as done once copied there, so a full disk may show up
// only in a later Write, Read, Seek or Flush.
int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (!FBuffered || count <= 0) return WriteThrough(buffer, count);
    const auto size = static_cast<uint64_t>(count);
    // What would fill the buffer on its own goes straight to the file.
    if (size >= WriteBufferSize) {
        // The older pending bytes must reach the file before this block, or the two would change
        // places.
        Flush();
        return WriteThrough(buffer, count);
    }
    // A block is not split: if it does not fit behind the pending bytes, those go out first. One
    // that fills the buffer exactly stays pending until the next operation that flushes.
    if (FPending + size > WriteBufferSize) Flush();
    if (!FBuffer) FBuffer = std::make_unique<char[]>(WriteBufferSize);
    std::memcpy(FBuffer.get() + FPending, buffer, size);
    FPending += size;
    return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Asking the position leaves the buffer be: it lies just past the file's.
    const bool asking = offset == 0 && origin == soCurrent;
    // A real move must flush first, as pending bytes belong at the old offset and would otherwise
    // be written at the new one.
    if (!asking) Flush();
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError(Format("Posição inválida no arquivo \"%s\"", FFileName));
    // The system knows only the written part: a file offset of 100 with 20 bytes pending is
    // reported as 120.
    return asking ? r + static_cast<int64_t>(FPending) : r;
}

int64_t TFileStream::GetSize() {
    Flush();
    return TStream::GetSize();
}

// Flushed before the cut, because bytes written afterwards could make the file longer again.
void TFileStream::SetSize(int64_t newSize) {
    Flush();
    if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(Format("Não é possível mudar o tamanho do arquivo \"%s\"", FFileName));
    // ftruncate leaves the offset alone. After cutting to 40 bytes with the position at 70, the
    // position is brought back to 40, so the next write leaves no gap.
    if (GetPosition() > newSize) Seek(newSize, soBeginning);
}

namespace {

// New position of a memory or string stream; negative positions are refused.
int64_t NewPosition(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin) {
    // For soEnd a negative offset counts back from the end: size 10 and offset -3 give 7. A result
    // past the end is accepted; reads there return 0, and a write fills the gap.
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position : size;
    int64_t result = base + offset;
    if (result < 0) throw EStreamError("Posição inválida no fluxo");
    return result;
}

// Memory and string streams keep their bytes in one contiguous buffer (a
// byte vector or a string) with a position over it; these serve both.

// How many of count bytes can be read at position; 0 at or past the end.
int64_t ReadableCount(int64_t position, int64_t size, int64_t count) {
    if (count <= 0 || position >= size) return 0;
    // At position 6 of 10 bytes, a request for 8 yields 4.
    return std::min(count, size - position);
}

template <typename Buffer>
int64_t ReadFromBuffer(const Buffer& data, int64_t& position, void* buffer, int64_t count) {
    int64_t n = ReadableCount(position, static_cast<int64_t>(data.size()), count);
    if (n == 0) return 0;
    std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
    position += n;
    return n;
}

// Grows the buffer as needed.
template <typename Buffer>
int64_t WriteToBuffer(Buffer& data, int64_t& position, const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // position may lie past the end. With 3 bytes held and position 5, writing 2 bytes resizes to
    // 7, and the skipped bytes 3 and 4 become zero.
    if (position + count > static_cast<int64_t>(data.size()))
        data.resize(static_cast<size_t>(position + count));
    std::memcpy(data.data() + position, buffer, static_cast<size_t>(count));
    position += count;
    return count;
}

// A position past the new end moves to the end.
template <typename Buffer>
void ResizeBuffer(Buffer& data, int64_t& position, int64_t newSize) {
    // Checked before the cast to size_t, which would turn a negative size into a huge one.
    if (newSize < 0) throw EStreamError("Tamanho inválido do fluxo");
    data.resize(static_cast<size_t>(newSize));
    if (position > newSize) position = newSize;
}

}  // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    return ReadFromBuffer(FData, FPosition, buffer, count);
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    return WriteToBuffer(FData, FPosition, buffer, count);
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = NewPosition(FPosition, GetSize(), offset, origin);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
    ResizeBuffer(FData, FPosition, newSize);
}

void TMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
}

// Takes the whole source from its start, wherever it stood, and replaces what was held. The
// position is left at 0, ready for reading.
void TMemoryStream::LoadFromStream(TStream* stream) {
    stream->SetPosition(0);
    int64_t size = stream->GetSize();
    FData.resize(static_cast<size_t>(size));
    FPosition = 0;
    if (size > 0) stream->ReadBuffer(FData.data(), size);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

// Writes all bytes regardless of FPosition, which stays where it is. They land at the target's
// current position.
void TMemoryStream::SaveToStream(TStream* stream) {
    if (!FData.empty()) stream->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
    // Called here because the destructor swallows write errors; without it a failed save would
    // pass unnoticed.
    file.Flush();
}

int64_t TStringStream::Read(void* buffer, int64_t count) {
    return ReadFromBuffer(FData, FPosition, buffer, count);
}

int64_t TStringStream::Write(const void* buffer, int64_t count) {
    return WriteToBuffer(FData, FPosition, buffer, count);
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = NewPosition(FPosition, GetSize(), offset, origin);
    return FPosition;
}

void TStringStream::SetSize(int64_t newSize) {
    ResizeBuffer(FData, FPosition, newSize);
}

// Returns what is left when fewer than count bytes remain, and an empty string at the end, without
// throwing.
std::string TStringStream::ReadString(int64_t count) {
    int64_t n = ReadableCount(FPosition, GetSize(), count);
    if (n == 0) return {};
    std::string r = FData.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
    FPosition += n;
    return r;
}

void TStringStream::WriteString(std::string_view s) {
    Write(s.data(), static_cast<int64_t>(s.size()));
}

// ---------------------------------------------------------------------------
// TStrings

void TStrings::Put(int index, const std::string& s) {
    // The general way to replace a line, by deleting and inserting. The object is fetched first
    // because Delete drops it together with the line.
    TObject* obj = GetObject(index);
    BeginUpdate();
    Delete(index);
    InsertObject(index, s, obj);
    EndUpdate();
}

int TStrings::Add(const std::string& s) {
    int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string& s, TObject* obj) {
    int index = Add(s);
    PutObject(index, obj);
    return index;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* obj) {
    Insert(index, s);
    PutObject(index, obj);
}

void TStrings::Exchange(int index1, int index2) {
    BeginUpdate();
    // The first line's text and object are copied before the Put calls, which overwrite them.
    std::string s1 = Get(index1);
    TObject* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
    EndUpdate();
}

// newIndex is taken after the line has been removed, so it is the final position: moving 0 to 2 in
// [a, b, c] deletes to [b, c], then inserts at 2 for [b, c, a].
void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    BeginUpdate();
    std::string s = Get(curIndex);
    TObject* obj = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, obj);
    EndUpdate();
}

void TStrings::AddStrings(const TStrings* strings) {
    if (!strings) return;
    BeginUpdate();
    // A copy first, so adding a list to itself is safe.
    const int count = strings->GetCount();
    std::vector<std::pair<std::string, TObject*>> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) lines.emplace_back(strings->Get(i), strings->GetObject(i));
    for (auto& [s, obj] : lines) AddObject(s, obj);
    EndUpdate();
}

void TStrings::Assign(const TPersistent* source) {
    // Any other kind of source goes to TPersistent::Assign. Assigning a list to itself must stop
    // here, as Clear would empty the source before it is read.
    if (auto* strings = dynamic_cast<const TStrings*>(source)) {
        if (strings == this) return;
        BeginUpdate();
        Clear();
        AddStrings(strings);
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}

int TStrings::IndexOf(std::string_view s) const {
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (AnsiSameText(Get(i), s)) return i;
    return -1;
}

// The name is what stands before the first separator, compared without regard to case. Lines that
// have no separator never match, not even if the whole line equals name.
int TStrings::IndexOfName(std::string_view name) const {
    for (int i = 0, n = GetCount(); i < n; ++i) {
        std::string line = Get(i);
        size_t p = line.find(NameValueSeparator);
        if (p != std::string::npos && AnsiSameText(std::string_view(line).substr(0, p), name))
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const {
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (GetObject(i) == obj) return i;
    return -1;
}

std::string TStrings::GetName(int index) const {
    std::string line = Get(index);
    size_t p = line.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : line.substr(0, p);
}

// An empty result can mean a missing name as well as an empty value; IndexOfName tells the two
// apart.
std::string TStrings::GetValue(std::string_view name) const {
    int index = IndexOfName(name);
    return index < 0 ? std::string() : GetValueFromIndex(index);
}

// An empty value removes the line instead of storing "name=" with nothing after it, and does
// nothing if the name is absent. Otherwise the first line with that name is replaced, or a new one
// is added.
void TStrings::SetValue(std::string_view name, const std::string& value) {
    int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name);
    line += NameValueSeparator;
    line += value;
    if (index < 0)
        Add(line);
    else
        Put(index, line);
}

std::string TStrings::GetValueFromIndex(int index) const {
    std::string line = Get(index);
    size_t p = line.find(NameValueSeparator);
    // Only the first separator splits the line: with '=' as separator, "a=b=c" has the name "a"
    // and the value "b=c".
    return p == std::string::npos ? std::string() : line.substr(p + 1);
}

// Each line is followed by LineBreak, the last one too. SetText adds no empty line for a final
// break, so the text reads back as the same lines, provided none contains a break itself.
std::string TStrings::GetText() const {
    std::string r;
    for (int i = 0, n = GetCount(); i < n; ++i) {
        r += Get(i);
        r += LineBreak;
    }
    return r;
}

// Accepts CR, LF and CR LF, even mixed. "a\r\n\nb" gives "a", an empty line and "b".
void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    Clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(i)));
            break;
        }
        Add(std::string(text.substr(i, end - i)));
        i = end;
        if (text[i] == '\r') ++i;
        // Taken right after a CR this LF belongs to the same break; without this step CR LF would
        // give an extra empty line.
        if (i < text.size() && text[i] == '\n') ++i;
    }
    EndUpdate();
}

namespace {

std::string JoinDelimited(const TStrings& list, char delimiter, char quote) {
    const int count = list.GetCount();
    // A list with one empty line would otherwise give the same empty text as a list with no lines.
    // Two quotes keep them apart, and SplitDelimited reads them back as one empty item.
    if (count == 1 && list.Get(0).empty()) return std::string(2, quote);
    std::string r;
    for (int i = 0; i < count; ++i) {
        if (i > 0) r += delimiter;
        std::string s = list.Get(i);
        bool needsQuotes = false;
        for (char c : s) {
            // Blanks have to be quoted as well as the delimiter, since SplitDelimited ends an
            // unquoted item at a blank: without quotes "a b" would come back as two items.
            if (static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter) {
                needsQuotes = true;
                break;
            }
        }
        if (needsQuotes)
            r += AnsiQuotedStr(s, quote);
        else
            r += s;
    }
    return r;
}

// Space and the control characters below it count as blank, except zero. The unsigned cast keeps
// bytes above 127, as in UTF-8 text, from comparing as negative and passing for blanks.
inline bool IsSpace(char c) { return c != 0 && static_cast<unsigned char>(c) <= ' '; }

// Blanks separate items just as the delimiter does, and those around a delimiter are dropped: with
// a comma, "a b , c" gives "a", "b" and "c". Two delimiters in a row give an empty item between
// them.
void SplitDelimited(TStrings& list, std::string_view text, char delimiter, char quote) {
    list.BeginUpdate();
    list.Clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && IsSpace(text[i])) ++i;
    while (i < n) {
        std::string item;
        if (text[i] == quote) {
            // Quoted: doubled quotes stand for one; runs to the closing quote.
            ++i;
            // Blanks and delimiters are ordinary text here. A missing closing quote is no error;
            // the item then runs to the end of the text.
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // Runs to a blank or the delimiter. A zero byte is kept in the
            // item: as a stop that neither the blanks nor the delimiter
            // after an item skip, it made empty items for ever.
            size_t start = i;
            while (i < n && (text[i] == '\0' || static_cast<unsigned char>(text[i]) > ' ') && text[i] != delimiter)
                ++i;
            item.assign(text.substr(start, i - start));
        }
        list.Add(item);
        while (i < n && IsSpace(text[i])) ++i;
        if (i < n && text[i] == delimiter) {
            ++i;
            // A delimiter as the very last character announces one more, empty item, which the
            // outer loop would not reach: "a," gives "a" and an empty line.
            if (i >= n) list.Add(std::string());
            while (i < n && IsSpace(text[i])) ++i;
        }
    }
    list.EndUpdate();
}

}  // namespace

std::string TStrings::GetCommaText() const { return JoinDelimited(*this, ',', '"'); }
void TStrings::SetCommaText(std::string_view text) { SplitDelimited(*this, text, ',', '"'); }
std::string TStrings::GetDelimitedText() const { return JoinDelimited(*this, Delimiter, QuoteChar); }
void TStrings::SetDelimitedText(std::string_view text) {
    SplitDelimited(*this, text, Delimiter, QuoteChar);
}

void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

// The explicit Flush brings a write error out to the caller; the file stream's destructor would
// hide it.
void TStrings::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
    file.Flush();
}

// Reads from the current position to the end, without rewinding, so text can follow other data in
// the same stream. A position past the end counts as no text and leaves the list empty.
void TStrings::LoadFromStream(TStream* stream) {
    int64_t size = stream->GetSize() - stream->GetPosition();
    std::string text(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    if (!text.empty()) stream->ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    SetText(text);
}

void TStrings::SaveToStream(TStream* stream) const {
    std::string text = GetText();
    stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// Pairs nest, and only the outermost one reports. The state call comes before the count goes up
// because TStringList::Changing stays silent once the count is above zero.
void TStrings::BeginUpdate() {
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    if (FUpdateCount == 0) return;
    // Here the count goes down first, so that TStringList::Changed finds zero and fires. Two
    // nested pairs thus give one OnChanging at the start and one OnChange at the end.
    if (--FUpdateCount == 0) SetUpdateState(false);
}

// Compares the text of the lines exactly, case included, and in order. Attached objects are not
// compared.
bool TStrings::Equals(const TStrings* other) const {
    if (!other || other->GetCount() != GetCount()) return false;
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (Get(i) != other->Get(i)) return false;
    return true;
}

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> r;
    r.reserve(GetCount());
    for (int i = 0, n = GetCount(); i < n; ++i) r.push_back(Get(i));
    return r;
}

// ---------------------------------------------------------------------------
// TStringList

TStringList::TStringList(std::initializer_list<std::string> lines) {
    FItems.reserve(lines.size());
    for (const auto& s : lines) Add(s);
}

// The handlers are dropped first, so nothing that runs while the objects are deleted can call back
// into a list that is going away.
TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
    if (OwnsObjects)
        for (auto& item : FItems) delete item.Object;
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) StringListError(SListIndexError, index);
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return FItems[index].Text;
}

// Gives access to the line without copying it. The reference holds only until the list changes, as
// inserting or deleting may move the items.
const std::string& TStringList::Line(int index) const {
    CheckIndex(index);
    return FItems[index].Text;
}

void TStringList::Put(int index, const std::string& s) {
    // A new text could belong elsewhere in the order, and Find depends on the order, so a sorted
    // list refuses to have a line replaced.
    if (FSorted) throw EStringListError(SSortedListError);
    CheckIndex(index);
    Changing();
    FItems[index].Text = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return FItems[index].Object;
}

// Allowed on a sorted list too, because objects play no part in the order.
void TStringList::PutObject(int index, TObject* obj) {
    CheckIndex(index);
    Changing();
    FItems[index].Object = obj;
    Changed();
}

void TStringList::Assign(const TPersistent* source) {
    // Only between plain lists: nothing a derived list does as lines are
    // added is skipped, a sorted list would sort and drop duplicates, and
    // one that owns its objects frees them as they go.
    const auto* list =
        source && typeid(*source) == typeid(TStringList) ? static_cast<const TStringList*>(source) : nullptr;
    // The vector copy takes texts and objects at once and replaces the old lines. The update pair
    // around it still gives the usual OnChanging and OnChange.
    if (list && list != this && !FSorted && !OwnsObjects && typeid(*this) == typeid(TStringList)) {
        BeginUpdate();
        FItems = list->FItems;
        EndUpdate();
        return;
    }
    TStrings::Assign(source);
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

// In a sorted list Find sets index even when the text is missing: it is then the place where the
// line belongs. Duplicates matters only when sorted; an unsorted list appends without looking.
int TStringList::AddObject(const std::string& s, TObject* obj) {
    int index;
    if (!FSorted) {
        index = GetCount();
    } else if (Find(s, index)) {
        switch (Duplicates) {
            // Reports the position of the line already there; the list stays as it is, and neither
            // s nor obj is stored.
            case TDuplicates::dupIgnore: return index;
            case TDuplicates::dupError: throw EStringListError(SDuplicateString);
            case TDuplicates::dupAccept: break;
        }
    }
    InsertItem(index, s, obj);
    return index;
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* obj) {
    if (FSorted) throw EStringListError(SSortedListError);
    if (index < 0 || index > GetCount()) StringListError(SListIndexError, index);
    InsertItem(index, s, obj);
}

// Does not check the order itself. InsertObject keeps sorted lists away from it, and AddObject
// passes the position found by Find.
void TStringList::InsertItem(int index, const std::string& s, TObject* obj) {
    Changing();
    FItems.insert(FItems.begin() + index, Item{s, obj});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    // Kept aside so that the entry is gone before the object is deleted; its destructor then does
    // not meet the dying object in the list.
    TObject* obj = FItems[index].Object;
    FItems.erase(FItems.begin() + index);
    if (OwnsObjects) delete obj;
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty()) return;
    Changing();
    // Swapped out first, so the list is already empty when the destructors of owned objects run.
    // An empty list returned above without any event.
    std::vector<Item> old;
    old.swap(FItems);
    if (OwnsObjects)
        for (auto& item : old) delete item.Object;
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(FItems[index1], FItems[index2]);
    Changed();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// A sorted list is searched by halves, otherwise line by line. Both use CompareStrings, so
// FCaseSensitive counts here, unlike in IndexOfName.
int TStringList::IndexOf(std::string_view s) const {
    if (FSorted) {
        int index;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (CompareStrings(FItems[i].Text, s) == 0) return i;
    return -1;
}

std::string TStringList::GetText() const {
    std::string r;
    WriteText(r);
    return r;
}

// Adds up the final length first so that the text is allocated once: "ab" and "c" with a two-byte
// break need 4 + 3 = 7 bytes. The former content of Text is lost.
void TStringList::WriteText(std::string& Text) const {
    size_t size = 0;
    for (const Item& item : FItems) size += item.Text.size() + LineBreak.size();
    Text.clear();
    Text.reserve(size);
    for (const Item& item : FItems) {
        Text += item.Text;
        Text += LineBreak;
    }
}

// Works on views of the stored lines, sparing the copy of each line that the general version makes
// through Get.
int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0, n = GetCount(); i < n; ++i) {
        const std::string_view line = FItems[i].Text;
        const size_t p = line.find(NameValueSeparator);
        if (p != std::string_view::npos && AnsiSameText(line.substr(0, p), name)) return i;
    }
    return -1;
}

// Binary search; the items must be in CompareStrings order. On a miss index is where s would go.
// In [a, b, b, c] with dupAccept, searching b hits position 1, looks on at 0, finds a too small
// and ends with index 1, the first b.
bool TStringList::Find(std::string_view s, int& index) const {
    bool found = false;
    int l = 0, h = GetCount() - 1;
    while (l <= h) {
        int i = (l + h) / 2;
        int c = CompareStrings(FItems[i].Text, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                found = true;
                // With duplicates allowed keep looking for the first one.
                if (Duplicates != TDuplicates::dupAccept) l = i;
            }
        }
    }
    // On a hit without dupAccept, l was set to i while h is i - 1, which ended the loop with l at
    // the match.
    index = l;
    return found;
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int i1, int i2) {
        return list->CompareStrings(list->FItems[i1].Text, list->FItems[i2].Text);
    });
}

// Does nothing on a sorted list, whose order must stay that of CompareStrings. compare is given
// two positions in the list, not the texts, so it can look at the objects too.
void TStringList::CustomSort(const TStringListSortCompare& compare) {
    if (FSorted || GetCount() < 2) return;
    Changing();
    QuickSort(0, GetCount() - 1, compare);
    Changed();
}

// Recurses into the left part and loops on the right one. Lines that compare equal may change
// places. The bounds on i and j keep the scan inside the range even if compare contradicts itself.
void TStringList::QuickSort(int l, int r, const TStringListSortCompare& compare) {
    while (l < r) {
        int i = l, j = r, p = (l + r) / 2;
        do {
            while (i < r && compare(this, i, p) < 0) ++i;
            while (j > l && compare(this, j, p) > 0) --j;
            if (i <= j) {
                if (i != j) std::swap(FItems[i], FItems[j]);
                // The pivot is known by position, so p must follow it when a swap moves it. In [c,
                // a, b] the pivot a is at 1; swapping 0 and 1 gives [a, c, b] and p becomes 0.
                // Without this, later comparisons would use another line as pivot.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(l, j, compare);
        l = i;
    }
}

void TStringList::SetSorted(bool value) {
    if (FSorted == value) return;
    // The sort must come before the flag is set, as CustomSort returns at once on a sorted list.
    // Switching sorting off leaves the lines in their present order.
    if (value) Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (FCaseSensitive == value) return;
    FCaseSensitive = value;
    if (FSorted) {
        // Re-sort under the new comparison so Find stays right.
        FSorted = false;
        // Works only while the flag is down, because CustomSort leaves a sorted list untouched.
        Sort();
        FSorted = true;
    }
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

// ---------------------------------------------------------------------------
// TComponent

namespace {

// ASCII letters, digits and underscore, with no digit in front: "Btn_1" passes, "1Btn" does not.
// The ranges are written out, so the locale has no influence.
bool IsValidIdent(const std::string& name) {
    if (name.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(name[0])) return false;
    for (char c : name)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

}  // namespace

// The owner's Notification runs from here, before the constructors of derived classes, so it can
// rely only on the TComponent part of the new component.
TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

// Linked components are told first, while the owned ones still exist. The owned ones go next, and
// leaving the owner comes last. When the owner itself is deleting this component, it has already
// cleared FOwner.
TComponent::~TComponent() {
    SendFreeNotifications();
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

// An empty name is allowed and is not checked for duplicates. All checks come before the
// assignment, so a refused name leaves the old one in place.
void TComponent::SetName(const std::string& name) {
    if (name == FName) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError(Format("'%s' não é um nome de componente válido", name));
    if (FOwner && !name.empty()) {
        TComponent* other = FOwner->FindComponent(name);
        // The search ignores case, so changing only the case of a name finds this very component;
        // that is no conflict.
        if (other && other != this)
            throw EComponentError(Format("Já existe um componente com o nome %s", name));
    }
    FName = name;
}

TComponent* TComponent::GetComponent(int index) const {
    if (index < 0 || index >= GetComponentCount()) TList::Error(SListIndexError, index);
    return FComponents[index];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

int TComponent::GetComponentIndex() const {
    if (!FOwner) return -1;
    const auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Moves the component here if it has another owner. The name is checked before anything is
// changed, so a clash leaves it with its old owner.
void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->FOwner == this) return;
    if (!component->FName.empty()) {
        TComponent* other = FindComponent(component->FName);
        if (other && other != component)
            throw EComponentError(Format("Já existe um componente com o nome %s", component->FName));
    }
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    Notification(component, opInsert);
}

// Only breaks the link and does not delete the component. The notice goes out while it is still in
// the list and still has its owner, and the position is looked up afterwards because a handler may
// have changed the list.
void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->FOwner != this) return;
    Notification(component, opRemove);
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end()) FComponents.erase(it);
    component->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
    // Deletes the newest first and looks at the list afresh each time, as a destructor may take
    // further components with it.
    while (!FComponents.empty()) {
        TComponent* instance = FComponents.back();
        // Components that others may refer to leave through RemoveComponent, which tells the
        // remaining ones. The rest are taken out quietly, which spares a round of notices. Either
        // way FOwner is null before the delete, so the child's destructor does not call back here.
        if (instance->FComponentState.Contains(TComponentStateFlag::csFreeNotification) ||
            (FComponentState.Contains(TComponentStateFlag::csDesigning) &&
             FComponentState.Contains(TComponentStateFlag::csInline))) {
            RemoveComponent(instance);
        } else {
            FComponents.pop_back();
            instance->FOwner = nullptr;
        }
        delete instance;
    }
}

void TComponent::SendFreeNotifications() {
    // Marks this component and all it owns before the first notice, so that receivers can tell it
    // is going away.
    Destroying();
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // The entry is dropped on both sides before the notice, so neither component keeps a
        // pointer to the other once this one is gone.
        other->RemoveNotification(this);
        other->Notification(this, opRemove);
    }
}

// The early return also ends the descent: a component already marked has passed the mark on to
// those it owned then.
void TComponent::Destroying() {
    if (IsDestroying()) return;
    FComponentState.Include(TComponentStateFlag::csDestroying);
    for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // Components with the same owner need no link of their own, as the owner passes the removal on
    // to everything it owns. The flag below makes DestroyComponents take that path.
    if (!FOwner || component->FOwner != FOwner) {
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
            FFreeNotifies.push_back(component);
            // Makes the link mutual. For A and B: A lists B, B lists A, and the third call finds B
            // already in A's list and stops there.
            component->FreeNotification(this);
        }
    }
    FComponentState.Include(TComponentStateFlag::csFreeNotification);
}

// Undoes the link in both lists but leaves csFreeNotification set on both components.
void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    RemoveNotification(component);
    component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) {
    auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component);
    if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TComponent::BeginLoading() { FComponentState.Include(TComponentStateFlag::csLoading); }

void TComponent::EndLoading() {
    // Cleared before Loaded, so code in an override already sees a component that is no longer
    // loading.
    FComponentState.Exclude(TComponentStateFlag::csLoading);
    Loaded();
}

void TComponent::SetDesigning(bool value, bool setChildren) {
    SetComponentStateFlag(TComponentStateFlag::csDesigning, value);
    if (setChildren)
        for (TComponent* c : FComponents) c->SetDesigning(value, true);
}

void TComponent::Loaded() { FComponentState.Exclude(TComponentStateFlag::csLoading); }

void TComponent::Notification(TComponent* component, TOperation operation) {
    NotifyOwned(component, operation, nullptr);
}

void TComponent::NotifyOwned(TComponent* component, TOperation operation,
                             bool (*skip)(const TComponent* self, const TComponent* owned)) {
    // Only a component that ever asked for (or was asked for) a free
    // notification can hold a link: the flag is set on both sides and never
    // cleared, so without it there is nothing to unlink. A dataset removing
    // its fields tells each of the others, which this keeps cheap.
    if (operation == opRemove && component && FComponentState.Contains(TComponentStateFlag::csFreeNotification))
        RemoveFreeNotification(component);
    // Pass it on to the owned components; one of them may go away meanwhile.
    for (int i = GetComponentCount() - 1; i >= 0; --i) {
        // A handler may have shortened the list. If it shrinks to 2 while i is 3, the next i is 2,
        // which is out of range; it is set to 2 and the loop's decrement leads to 1, the last
        // valid position.
        if (i >= GetComponentCount()) {
            i = GetComponentCount();
            continue;
        }
        // skip lets a caller leave out owned components that need no notice; with null, as
        // Notification passes, each is told.
        if (skip && skip(this, FComponents[i])) continue;
        FComponents[i]->Notification(component, operation);
    }
}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on) {
    if (on)
        FComponentState.Include(flag);
    else
        FComponentState.Exclude(flag);
}

// ---------------------------------------------------------------------------
// Collections

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

// Deleting an item takes it out of its collection, which TCollection::Delete and Clear rely on.
// Parts added by derived classes are already gone when the collection is notified from here.
TCollectionItem::~TCollectionItem() {
    if (FCollection) FCollection->RemoveItem(this);
}

// Leaves the old collection before entering the new one, so the item is never in two lists.
// InsertItem and RemoveItem set FCollection, and null just detaches the item.
void TCollectionItem::SetCollection(TCollection* value) {
    if (value == FCollection) return;
    if (FCollection) FCollection->RemoveItem(this);
    if (value) value->InsertItem(this);
}

int TCollectionItem::GetIndex() const {
    if (!FCollection) return -1;
    const auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// An item outside any collection is left alone. value is the final position, and the items between
// the two places shift by one.
void TCollectionItem::SetIndex(int value) {
    int current = GetIndex();
    if (current < 0 || current == value) return;
    auto& items = FCollection->FItems;
    if (value < 0 || value >= static_cast<int>(items.size())) TList::Error(SListIndexError, value);
    auto begin = items.begin();
    if (current < value)
        std::rotate(begin + current, begin + current + 1, begin + value + 1);
    else
        std::rotate(begin + value, begin + current, begin + current + 1);
    // The other items' positions changed as well, so the whole collection is reported.
    Changed(true);
}

std::string TCollectionItem::GetDisplayName() const { return ClassName(); }

// Update gets the item when it alone changed, or null when anything may have. Nothing is sent
// during an update; the collection's EndUpdate then reports a change of the whole.
void TCollectionItem::Changed(bool allItems) {
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(allItems ? nullptr : this);
}

TCollection::TCollection(ItemFactory factory) : FFactory(std::move(factory)) {
    if (!FFactory)
        FFactory = [](TCollection* c) { return new TCollectionItem(c); };
}

TCollection::~TCollection() {
    // Keeps Update from being called during teardown: Clear raises the count to 2 and lowers it to
    // 1, never to 0.
    FUpdateCount = 1;
    Clear();
}

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = FFactory(this);
    // The factory may build the item without the collection.
    if (item && item->FCollection != this) item->SetCollection(this);
    return item;
}

// The item is first appended and then moved, so outside an update block Update can run twice, once
// for each step.
TCollectionItem* TCollection::Insert(int index) {
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

// The item's destructor removes it from FItems, so no erase is needed here.
void TCollection::Delete(int index) { delete GetItem(index); }

void TCollection::Clear() {
    if (FItems.empty()) return;
    // The loop ends only because each deleted item takes itself out of FItems. Going from the back
    // avoids shifting, and the update pair turns all the removals into a single Update.
    BeginUpdate();
    while (!FItems.empty()) delete FItems.back();
    EndUpdate();
}

TCollectionItem* TCollection::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) TList::Error(SListIndexError, index);
    return FItems[index];
}

// An ID stays with an item when it is moved within the collection, whereas its index changes.
TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : FItems)
        if (item->FID == id) return item;
    return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
    // A surplus call is ignored, so the count cannot fall below zero and block later updates.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) Changed();
}

void TCollection::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TCollection*>(source)) {
        if (other == this) return;
        BeginUpdate();
        try {
            Clear();
            // New items come from this collection's own factory and take over the content of the
            // source items one by one; they get new IDs.
            for (TCollectionItem* item : other->FItems) Add()->Assign(item);
        } catch (...) {
            // Without this a failing item would leave the count raised, and Update would stay
            // blocked. Items copied before the failure remain.
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

// An index outside 0 to GetCount() means append and is not an error.
void TCollection::InsertItem(TCollectionItem* item, int index) {
    if (index < 0 || index > GetCount())
        FItems.push_back(item);
    else
        FItems.insert(FItems.begin() + index, item);
    item->FCollection = this;
    // IDs come from a counter that is not turned back on removal, so a removed item's ID does not
    // pass to the next one. An item that enters another collection gets a new ID there.
    item->FID = FNextID++;
    Notify(item, true);
    Changed();
}

// Notify comes first, while the item still has its place and its collection. Changed comes last,
// when Update finds the list without it.
void TCollection::RemoveItem(TCollectionItem* item) {
    Notify(item, false);
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) FItems.erase(it);
    item->FCollection = nullptr;
    Changed();
}
