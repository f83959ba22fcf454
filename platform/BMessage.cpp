/*
 * Stores typed values under names in a list searched from the front. The public Add and Find
 * methods are thin fronts for two templates: Add appends to the field of that name or makes a new
 * one, and Find returns a pointer into the field or null. A field starts with one value and single
 * values are not taken out, so front() always has something to read.
 */
#include "platform/BMessage.h"

#include <cstring>

const BMessage::Field* BMessage::FieldNamed(const char* name) const {
    if (name == nullptr)
        return nullptr;
    for (const Field& f : fFields)
        if (f.name == name)
            return &f;
    return nullptr;
}

// With an int32 already under a name, adding an int64 to it returns false and leaves the field as
// it was.
template <typename T> bool BMessage::Add(const char* name, T value) {
    if (name == nullptr)
        return false;
    for (Field& f : fFields) {
        if (f.name != name)
            continue;
        // One type per name: a value of another type is refused.
        if (!std::holds_alternative<T>(f.values.front()))
            return false;
        f.values.emplace_back(std::move(value));
        return true;
    }
    fFields.push_back(Field{name, {Value(std::move(value))}});
    return true;
}

// The index is checked for a negative value before the cast to size_t. get_if gives null when the
// field holds another type, so to the caller a wrong type looks the same as a missing field.
template <typename T> const T* BMessage::Find(const char* name, int32 index) const {
    const Field* f = FieldNamed(name);
    if (f == nullptr || index < 0 || size_t(index) >= f->values.size())
        return nullptr;
    return std::get_if<T>(&f->values[size_t(index)]);
}

bool BMessage::AddInt32(const char* name, int32 value) {
    return Add<int32>(name, value);
}

bool BMessage::AddInt64(const char* name, int64 value) {
    return Add<int64>(name, value);
}

bool BMessage::AddBool(const char* name, bool value) {
    return Add<bool>(name, value);
}

bool BMessage::AddFloat(const char* name, float value) {
    return Add<float>(name, value);
}

// A std::string cannot be built from null, so null is refused and no field is made.
bool BMessage::AddString(const char* name, const char* value) {
    if (value == nullptr)
        return false;
    return Add<std::string>(name, std::string(value));
}

// Only the address is stored: the message neither owns the object nor keeps it alive.
bool BMessage::AddPointer(const char* name, const void* value) {
    return Add<const void*>(name, value);
}

bool BMessage::AddPoint(const char* name, BPoint value) {
    return Add<BPoint>(name, value);
}

bool BMessage::AddRect(const char* name, BRect value) {
    return Add<BRect>(name, value);
}

// The output is left alone on failure, so a caller can preset a default, as BPrintJob does with
// one copy.
bool BMessage::FindInt32(const char* name, int32 index, int32* value) const {
    const int32* v = Find<int32>(name, index);
    if (v == nullptr || value == nullptr)
        return false;
    *value = *v;
    return true;
}

bool BMessage::FindInt64(const char* name, int64* value) const {
    const int64* v = Find<int64>(name, 0);
    if (v == nullptr || value == nullptr)
        return false;
    *value = *v;
    return true;
}

bool BMessage::FindBool(const char* name, bool* value) const {
    const bool* v = Find<bool>(name, 0);
    if (v == nullptr || value == nullptr)
        return false;
    *value = *v;
    return true;
}

bool BMessage::FindFloat(const char* name, float* value) const {
    const float* v = Find<float>(name, 0);
    if (v == nullptr || value == nullptr)
        return false;
    *value = *v;
    return true;
}

bool BMessage::FindString(const char* name, const char** value) const {
    const std::string* v = Find<std::string>(name, 0);
    if (v == nullptr || value == nullptr)
        return false;
    *value = v->c_str();
    return true;
}

bool BMessage::FindString(const char* name, std::string* value) const {
    const std::string* v = Find<std::string>(name, 0);
    if (v == nullptr || value == nullptr)
        return false;
    *value = *v;
    return true;
}

bool BMessage::FindString(const char* name, int32 index, std::string* value) const {
    const std::string* v = Find<std::string>(name, index);
    if (v == nullptr || value == nullptr)
        return false;
    *value = *v;
    return true;
}

// AddPointer takes pointers to const and the constness is dropped here, so the receiver itself
// must know whether the object may be written to.
bool BMessage::FindPointer(const char* name, void** value) const {
    const void* const* v = Find<const void*>(name, 0);
    if (v == nullptr || value == nullptr)
        return false;
    *value = const_cast<void*>(*v);
    return true;
}

bool BMessage::FindPoint(const char* name, BPoint* value) const {
    const BPoint* v = Find<BPoint>(name, 0);
    if (v == nullptr || value == nullptr)
        return false;
    *value = *v;
    return true;
}

bool BMessage::FindRect(const char* name, BRect* value) const {
    const BRect* v = Find<BRect>(name, 0);
    if (v == nullptr || value == nullptr)
        return false;
    *value = *v;
    return true;
}

// Writes over the first value only: 1, 2 replaced with 9 becomes 9, 2. A missing name or another
// type returns false, and no field is added.
bool BMessage::ReplaceInt32(const char* name, int32 value) {
    for (Field& f : fFields) {
        if (f.name == (name ? name : "") && std::holds_alternative<int32>(f.values.front())) {
            f.values.front() = value;
            return true;
        }
    }
    return false;
}

bool BMessage::HasField(const char* name) const {
    return FieldNamed(name) != nullptr;
}

int32 BMessage::CountValues(const char* name) const {
    const Field* f = FieldNamed(name);
    return f ? int32(f->values.size()) : 0;
}

bool BMessage::RemoveName(const char* name) {
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if (name != nullptr && it->name == name) {
            // The erase invalidates the iterator, so the loop must end here. Add keeps names
            // unique, so no second field is left behind.
            fFields.erase(it);
            return true;
        }
    }
    return false;
}
