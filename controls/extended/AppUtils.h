// Storage routines that read and write an INI file or a
// registry INI object alike, and the section a component's values live in.
#pragma once

#include <string>

#include "rtl/Classes.h"
#include "rtl/IniFiles.h"

std::string StorageReadString(TObject* storage, const std::string& section, const std::string& ident,
                              const std::string& def);
// A value that begins and ends with the same quote gets one more pair of
// double quotes, so that reading it back (which strips one pair) gives it
// unchanged.
void StorageWriteString(TObject* storage, const std::string& section, const std::string& ident,
                        const std::string& value);
int StorageReadInteger(TObject* storage, const std::string& section, const std::string& ident, int def);
void StorageWriteInteger(TObject* storage, const std::string& section, const std::string& ident,
                         int value);
void StorageEraseSection(TObject* storage, const std::string& section);

// The executable's name with ".INI" (no folder), and "Software\" + its name.
std::string DefaultIniFileName();
std::string DefaultRegistryKey();

class TCustomForm;
// The form's placement: "Flags", "ShowCmd", "PixelsPerInch", and
// "MinMaxPos" and "NormPos" each written twice, under the ident tagged with
// the screen size ("NormPos(1024x768)") and under the plain one.
void WriteWindowPlacement(TCustomForm* form, TObject* storage, const std::string& section);
// Reads it back: the position only when the pixels per inch match (a form
// that cannot be sized keeps its size), the state from "ShowCmd".
void ReadWindowPlacement(TCustomForm* form, TObject* storage, const std::string& section, bool loadPosition,
                         bool loadState);

// A form: its class name; a control: its name after its parent form's class
// name (or its parent's name); any other component: its name, after the
// owner's class name and a dot when the owner is a form.
std::string DefaultSectionFor(TComponent* component);
