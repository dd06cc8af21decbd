#pragma once
// What the guardian makes of a letter of the post in one step, from its row in the tab
// "Schriftverkehr": a deadline of the ward, a decision of one of its payers (the
// benefits tab), or the receipt of one of its bookings.
#include <QtCore/qnamespace.h>

class QBoxLayout;
class QTableWidget;

// The row data of `tabelle` that names a letter of the post: its key.
inline constexpr int kPostIdRolle = Qt::UserRole + 2;

// Adds the three commands as buttons below `tabelle` (in `layout`) and as the context
// menu of its rows of the post.
void PostFolgenEinrichten(QTableWidget *tabelle, QBoxLayout *layout);
