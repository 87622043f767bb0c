/*
 * Ties the snapping toggle and the grid size boxes to one SnapGrid. A change by the user is stored
 * in the grid first and announced by gridChanged() afterwards, so a listener that reads grid()
 * finds the new state.
 */
#include "editor/snapcontrols.h"

#include "editor/editortexts.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QToolBar>

SnapControls::SnapControls(QObject *parent)
    : QObject(parent), snapButton(new QAction(editorText("Snap to grid"), this))
{
    const QKeySequence key(Qt::Key_G);
    snapButton->setObjectName(QStringLiteral("snapAction"));
    snapButton->setCheckable(true);
    setShownShortcut(*snapButton, key);
    connect(snapButton, &QAction::toggled, this, &SnapControls::setSnapping);
}

const SnapGrid &SnapControls::grid() const
{
    return snapGrid;
}

QAction *SnapControls::toggle() const
{
    return snapButton;
}

// The box never takes the keyboard: the arrows stay with the edit view.
void SnapControls::addTo(QToolBar &bar)
{
    bar.addAction(snapButton);
    auto *box = new QComboBox(&bar);
    box->setObjectName(QStringLiteral("gridSizeBox"));
    box->setToolTip(editorText("Grid size"));
    box->setFocusPolicy(Qt::NoFocus);
    const QList<int> steps = SnapGrid::steps();
    for (int step : steps)
        box->addItem(QString::number(step), step);
    // Chosen before the connection is made, so that building a tool bar does not emit
    // gridChanged().
    box->setCurrentIndex(box->findData(snapGrid.step()));
    // With this object as the context, the connection ends when either it or the box is destroyed.
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] { setStepFrom(box); });
    bar.addWidget(box);
}

void SnapControls::setSnapping(bool on)
{
    snapGrid.setOn(on);
    emit gridChanged();
}

void SnapControls::setStepFrom(QComboBox *box)
{
    // Without a current item the data converts to 0, which setStep() ignores.
    snapGrid.setStep(box->currentData().toInt());
    emit gridChanged();
}
