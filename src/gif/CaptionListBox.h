#pragma once

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <functional>

namespace fw::gif {

/// The project's caption list. It tells `userSelected` about every click on an item (also on
/// the item already selected) and every keyboard move, and about nothing the view does on its
/// own (a list view makes its first row current when it gains the focus), so the project's
/// selection changes only when the user changes it.
class CaptionListBox : public QListWidget {
public:
    std::function<void(int row)> userSelected;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        QListWidget::mousePressEvent(event);
        const int row = indexAt(event->position().toPoint()).row();
        if (row >= 0 && event->button() == Qt::LeftButton && userSelected)
            userSelected(row);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int before = currentRow();
        QListWidget::keyPressEvent(event);
        if (currentRow() != before && currentRow() >= 0 && userSelected)
            userSelected(currentRow());
    }
};

} // namespace fw::gif
