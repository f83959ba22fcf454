#pragma once

#include "platform/BPoint.h"
#include "platform/BRect.h"
#include "platform/InterfaceDefs.h"

#include <string>
#include <variant>
#include <vector>

// A command with named data fields. Each field name holds values of one type; Add appends
// a value, Find reads the value at an index and returns false when there is none.
class BMessage {
public:
    uint32 what = 0;

    BMessage() = default;
    explicit BMessage(uint32 command) : what(command) {}
    BMessage(const BMessage&) = default;
    BMessage& operator=(const BMessage&) = default;
    virtual ~BMessage() = default;

    bool AddInt32(const char* name, int32 value);
    bool AddInt64(const char* name, int64 value);
    bool AddBool(const char* name, bool value);
    bool AddFloat(const char* name, float value);
    bool AddString(const char* name, const char* value);
    bool AddPointer(const char* name, const void* value);
    bool AddPoint(const char* name, BPoint value);
    bool AddRect(const char* name, BRect value);

    bool FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
    bool FindInt32(const char* name, int32 index, int32* value) const;
    bool FindInt64(const char* name, int64* value) const;
    bool FindBool(const char* name, bool* value) const;
    bool FindFloat(const char* name, float* value) const;
    // The pointer stays valid while the message lives and the field is not changed.
    bool FindString(const char* name, const char** value) const;
    bool FindString(const char* name, std::string* value) const;
    bool FindString(const char* name, int32 index, std::string* value) const;
    bool FindPointer(const char* name, void** value) const;
    bool FindPoint(const char* name, BPoint* value) const;
    bool FindRect(const char* name, BRect* value) const;

    bool ReplaceInt32(const char* name, int32 value);
    bool HasField(const char* name) const;
    int32 CountFields() const { return int32(fFields.size()); }
    // Number of values under the name (0 when absent).
    int32 CountValues(const char* name) const;
    bool RemoveName(const char* name);
    void MakeEmpty() { fFields.clear(); }
    bool IsEmpty() const { return fFields.empty(); }

private:
    using Value = std::variant<int32, int64, bool, float, std::string, const void*, BPoint, BRect>;
    struct Field {
        std::string name;
        std::vector<Value> values;
    };

    template <typename T> bool Add(const char* name, T value);
    template <typename T> const T* Find(const char* name, int32 index) const;
    const Field* FieldNamed(const char* name) const;

    std::vector<Field> fFields;
};
