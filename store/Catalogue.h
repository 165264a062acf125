#pragma once

#include "store/Dialect.h"

namespace store::catalogue {

// What both backends' catalogues say in their own words, read one way: the stored type
// names by field kind, the row's identity, the primary index.

// Adds a column as a catalogue describes it to `info`: its name as declared and as stored
// (a server folds it), its stored type as either backend spells it ("VARCHAR(30)",
// "varchar", "int4", "DOUBLE PRECISION"...), the size of a text when the catalogue gives it
// apart (0 when not), and whether it identifies the row. The identity is recorded by its
// stored name, and listed only when it is no hidden one; a type of neither backend reads
// as text.
void addColumn(TableInfo &info, const QString &name, const QString &stored, const QString &type, int size,
               bool identity);

// Indexes as a catalogue lists them (stored names, fields, uniqueness): the primary one,
// known by its stored name, loses the name and goes first.
QList<IndexDef> primaryFirst(const QString &table, const QList<IndexDef> &found);

} // namespace store::catalogue
