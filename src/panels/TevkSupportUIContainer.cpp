/*
 * Holds a general and an edit support panel in one frame, slides between them, and relays their
 * signals to two observers. initUI makes the connections; the plain slots then pass a value on
 * behind a null check, with support editing going to supportObserver and removal and model height
 * to instanceObserver. The editing flag, set and cleared by the two slide methods, tells which
 * panel decides the frame's size. Parameter values are kept in the TevkSupportParam singleton,
 * where both panels are registered for as long as the container lives.
 */
#include "TevkSupportUIContainer.h"

#include "ISupportModifyObserver.h"
#include "TevkEditSupportUI.h"
#include "TevkGeneralSupportUI.h"
#include "TevkOperationMode.h"
#include "TevkSupportParam.h"
#include "ui_TevkSupportUIContainer.h"

#include <QPropertyAnimation>

namespace {
constexpr int kSlideMs = 200;
}

TevkSupportUIContainer::TevkSupportUIContainer(QWidget* parent)
    : TevkFrameWidget(parent), ui(new Ui_TevkSupportUIContainer)
{
    ui->setupUi(this);
    initUI();
}

// Both panels are children of this widget and get deleted by the QWidget destructor after this
// body, so the pointers are still valid here.
TevkSupportUIContainer::~TevkSupportUIContainer()
{
    // The panels stay registered with the process-wide parameters, which outlive them.
    TevkSupportParam::Instance()->unRegisterParamDelegate(generalUI);
    TevkSupportParam::Instance()->unRegisterParamDelegate(editUI);
    // The generated form class isn't a QObject, so no parent deletes it.
    delete ui;
}

void TevkSupportUIContainer::initUI()
{
    generalUI = new TevkGeneralSupportUI(this);
    editUI = new TevkEditSupportUI(this);
    TevkSupportParam::Instance()->registerParamDelegate(generalUI);
    TevkSupportParam::Instance()->registerParamDelegate(editUI);
    // Comes before the edit panel is placed below, because that uses the container's width().
    setFixedSize(generalUI->size());

    connect(generalUI, &TevkGeneralSupportUI::sig_startEditSupport, this, &TevkSupportUIContainer::onStartEditSupport);
    // An edit in one panel refreshes the other, here and in the matching connection from editUI,
    // so both follow the same parameters.
    connect(generalUI, &TevkGeneralSupportUI::sig_editedParam, editUI, &TevkEditSupportUI::updateUIParam);
    // Connected signal to signal: the request leaves the container with no slot in between.
    connect(generalUI, &TevkGeneralSupportUI::sig_startGenerateSupport, this,
            &TevkSupportUIContainer::sig_startGenerateSupport);
    connect(generalUI, &TevkGeneralSupportUI::sig_removeAllSupport, this,
            &TevkSupportUIContainer::onRemoveAllSupportsOnSelectedModel);
    connect(generalUI, &TevkGeneralSupportUI::sig_modelHeightChanged, this,
            &TevkSupportUIContainer::onModelHeightChanged);
    connect(generalUI, &TevkGeneralSupportUI::sig_advencedChecked, this,
            &TevkSupportUIContainer::onAdvancedButton_Checked);

    connect(editUI, &TevkEditSupportUI::sig_ChangeEditMode, this, &TevkSupportUIContainer::onEditModeChanged);
    connect(editUI, &TevkEditSupportUI::sig_EditFinished, this, &TevkSupportUIContainer::onEndEidtSupport);
    connect(editUI, &TevkEditSupportUI::sig_removeAllSupport, this, &TevkSupportUIContainer::onRemoveAllSupports);
    connect(editUI, &TevkEditSupportUI::sig_editedParam, generalUI, &TevkGeneralSupportUI::updateUIParam);
    connect(editUI, &TevkEditSupportUI::sig_supportShowStateChanged, this,
            &TevkSupportUIContainer::onEditChangedShowMode);
    connect(editUI, &TevkEditSupportUI::sig_startEditTouchPoint, this,
            &TevkSupportUIContainer::onStartEditSupportTouchPoint);
    connect(editUI, &TevkEditSupportUI::sig_touchPointSupportChanging, this,
            &TevkSupportUIContainer::onEditTouchPointSize);
    connect(editUI, &TevkEditSupportUI::sig_endEditTouchPoint, this,
            &TevkSupportUIContainer::onEndEidtSupportTouchPoint);
    connect(editUI, &TevkEditSupportUI::sig_startEditSupportHeadLength, this,
            &TevkSupportUIContainer::onStartEditSupportHeadLength);
    connect(editUI, &TevkEditSupportUI::sig_supportHeadLengthChanging, this, &TevkSupportUIContainer::onEditHeadLength);
    connect(editUI, &TevkEditSupportUI::sig_endEditSupportHeadLength, this,
            &TevkSupportUIContainer::onEndEidtSupportHeadLength);
    connect(editUI, &TevkEditSupportUI::sig_startEditSupportBodyRadius, this,
            &TevkSupportUIContainer::onStartEditSupportBodyRadius);
    connect(editUI, &TevkEditSupportUI::sig_supportBodyRadiusChanging, this,
            &TevkSupportUIContainer::onEditSupportBodyRadius);
    connect(editUI, &TevkEditSupportUI::sig_endEditSupportBodyRadius, this,
            &TevkSupportUIContainer::onEndEditSupportBodyRadius);
    connect(editUI, &TevkEditSupportUI::sig_editTouchHeadRate, this,
            &TevkSupportUIContainer::onEditSupportTouchHeadRate);
    connect(editUI, &TevkEditSupportUI::sig_editCustomerGenetateChange, this,
            &TevkSupportUIContainer::onEditCustomerGenerateChanged);

    // Animating pos moves a panel without resizing it. Both animation objects are kept and started
    // again for each slide.
    editSlide = new QPropertyAnimation(editUI, "pos", this);
    generalSlide = new QPropertyAnimation(generalUI, "pos", this);
    generalUI->setGeometry(0, 0, generalUI->width(), generalUI->height());
    // Parked just past the right edge, where the container clips it: with a width of 300 it sits
    // at x = 300.
    editUI->setGeometry(width(), 0, editUI->width(), editUI->height());
    editSlide->setDuration(kSlideMs);
    generalSlide->setDuration(kSlideMs);
}

void TevkSupportUIContainer::onStartEditSupport()
{
    emit changeOperationMode(TevkOperationMode::SupportEditMode);
    if (supportObserver)
        supportObserver->startEditSupport();
    // From here on onAdvancedButton_Checked leaves the container's size alone.
    editing = true;
    // A slide the other way may still be running if the user switches back within 200 ms; stopping
    // it first lets the new start and end values apply from the beginning.
    generalSlide->stop();
    editSlide->stop();
    generalSlide->setStartValue(QPoint(0, 0));
    generalSlide->setEndValue(QPoint(-generalUI->width(), 0));
    // Reads width() while the container still has its old size, so this has to come before
    // setFixedSize. At 300 wide the panel enters at x = 299.
    editSlide->setStartValue(QPoint(width() - 1, 0));
    editSlide->setEndValue(QPoint(0, 0));
    setFixedSize(editUI->size());
    generalSlide->start();
    editSlide->start();
}

void TevkSupportUIContainer::onEndEidtSupport()
{
    emit changeOperationMode(TevkOperationMode::SupportAutoMode);
    if (supportObserver)
        supportObserver->applyEditSupport();
    editing = false;
    generalSlide->stop();
    editSlide->stop();
    editSlide->setStartValue(QPoint(0, 0));
    editSlide->setEndValue(QPoint(editUI->width(), 0));
    generalSlide->setStartValue(QPoint(-generalUI->width(), 0));
    generalSlide->setEndValue(QPoint(0, 0));
    // Takes the general panel's size as it is now, which includes an advanced toggle that was
    // ignored during editing.
    setFixedSize(generalUI->size());
    generalSlide->start();
    editSlide->start();
}

void TevkSupportUIContainer::onAdvancedButton_Checked(bool)
{
    // While editing by hand the edit panel keeps the container's size.
    if (!editing)
        setFixedSize(generalUI->size());
}

void TevkSupportUIContainer::onEditModeChanged(QString mode)
{
    if (supportObserver)
        supportObserver->changeEditMode(mode);
}

// The edit panel's removal request ends here and the general panel's in the slot below; the
// observer has a separate call for each.
void TevkSupportUIContainer::onRemoveAllSupports()
{
    if (instanceObserver)
        instanceObserver->onRemoveAllSupports();
}

void TevkSupportUIContainer::onRemoveAllSupportsOnSelectedModel()
{
    if (instanceObserver)
        instanceObserver->onRemoveAllSupportsOnSelectedModel();
}

void TevkSupportUIContainer::onModelHeightChanged(float heightMm)
{
    if (instanceObserver)
        instanceObserver->updateModelHeight(heightMm);
    // Runs even without an observer, so the panel still gets the height it reported.
    generalUI->setModelHeight(heightMm);
}

void TevkSupportUIContainer::onEditChangedShowMode()
{
    if (supportObserver)
        supportObserver->editSupportShowStateChanged();
}

// First of three steps: begin, then changing calls with the current value, then end. Head length
// and body radius follow the same pattern, and the calls go out in the order in which the edit
// panel emits its signals.
void TevkSupportUIContainer::onStartEditSupportTouchPoint()
{
    if (supportObserver)
        supportObserver->beginEditTouchPointSize();
}

void TevkSupportUIContainer::onEditTouchPointSize(float radiusMm)
{
    if (supportObserver)
        supportObserver->editTouchPointSizeChanging(radiusMm);
}

void TevkSupportUIContainer::onEndEidtSupportTouchPoint()
{
    if (supportObserver)
        supportObserver->endEditTouchPointSize();
}

void TevkSupportUIContainer::onStartEditSupportHeadLength()
{
    if (supportObserver)
        supportObserver->beginEditSupportHeadLength();
}

void TevkSupportUIContainer::onEditHeadLength(float lengthMm)
{
    if (supportObserver)
        supportObserver->editSupportHeadLengthChanging(lengthMm);
}

void TevkSupportUIContainer::onEndEidtSupportHeadLength()
{
    if (supportObserver)
        supportObserver->endEditSupportHeadLength();
}

void TevkSupportUIContainer::onStartEditSupportBodyRadius()
{
    if (supportObserver)
        supportObserver->beginEditSupportBodyRadius();
}

void TevkSupportUIContainer::onEditSupportBodyRadius(float radiusMm)
{
    if (supportObserver)
        supportObserver->editSupportBodyRadiusChanging(radiusMm);
}

void TevkSupportUIContainer::onEndEditSupportBodyRadius()
{
    if (supportObserver)
        supportObserver->endEditSupportBodyRadius();
}

// Unlike the sizes above, a rate change is one call carrying both the old and the new value, with
// no begin and end around it.
void TevkSupportUIContainer::onEditSupportTouchHeadRate(float oldRate, float newRate)
{
    if (supportObserver)
        supportObserver->editSupportTouchAndHeadRate(oldRate, newRate);
}

void TevkSupportUIContainer::onEditCustomerGenerateChanged()
{
    if (supportObserver)
        supportObserver->editCustomerGenerateChanged();
}

void TevkSupportUIContainer::onHaveModel()
{
    setEnabled(true);
}

void TevkSupportUIContainer::onNotHaveModel()
{
    setEnabled(false);
}

void TevkSupportUIContainer::onSelectedModel(const NotifySelectModelArgs& args)
{
    generalUI->changeEnable(true);
    // The model height shown is the z of the reported position; onMovedModel uses the same
    // coordinate, so selecting and moving agree.
    generalUI->setModelHeight(args.position.z());
}

void TevkSupportUIContainer::onDeselectedModel()
{
    generalUI->changeEnable(false);
}

void TevkSupportUIContainer::onMovedModel(const QVector3D& position)
{
    generalUI->setModelHeight(position.z());
}

void TevkSupportUIContainer::onSelectedOneWholeSupports(const NotifySelectedSupportArgs& args)
{
    TevkSupportParam* p = TevkSupportParam::Instance();
    // Written with false so that no panel refreshes while some sizes still belong to the earlier
    // selection. A further size belongs before the last call, or that refresh would miss it.
    p->setSupportTouchPointRadius(args.touchPointRadius, false);
    p->setSupportBodyRadius(args.bodyRadius, false);
    p->setSupportHeadLength(args.headLength, false);
    // The last one tells the panels, so both refresh once with all four sizes.
    p->setSupportTouchHeadTouchRate(args.touchHeadRate, true);
}
