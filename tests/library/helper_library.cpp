#include "helper_library.h"

#include "TevkMessageBox.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkStoreUser.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>

BoxRecorder::BoxRecorder()
{
    // The hook holds this, so the destructor has to take it out.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        Box seen;
        const QList<QLabel*> labels = box.findChildren<QLabel*>();
        for (QLabel* label : labels) {
            if (label->objectName() == QLatin1String("m_pMessageboxLabelTitle"))
                seen.title = label->text();
            else if (label->objectName() == QLatin1String("m_pMessageboxLabelText"))
                seen.text = label->text();
        }
        // Noted before the action runs, so the action already finds this box in boxes(), and a
        // setAnswer made there still decides the value returned below.
        m_boxes.append(seen);
        if (m_during)
            m_during();
        return m_answer;
    });
}

BoxRecorder::~BoxRecorder()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

QStringList BoxRecorder::titles() const
{
    QStringList list;
    for (const Box& box : m_boxes)
        list << box.title;
    return list;
}

QStringList BoxRecorder::texts() const
{
    QStringList list;
    for (const Box& box : m_boxes)
        list << box.text;
    return list;
}

FakeSignIn::FakeSignIn()
{
    TevkStore::SignInPrompt::install(this);
}

FakeSignIn::~FakeSignIn()
{
    if (TevkStore::SignInPrompt::installed() == this)
        TevkStore::SignInPrompt::install(nullptr);
}

bool FakeSignIn::signIn()
{
    ++asked;
    if (accept) {
        TevkStore::User::getInstance().setCustomer_id(customerId);
        TevkStore::User::getInstance().setEmail(email);
    }
    return accept;
}

static bool touch(const QString& path, int ageSeconds)
{
    QFile file(path);
    // ReadWrite keeps the content; WriteOnly would truncate it.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addSecs(ageSeconds), QFileDevice::FileModificationTime);
}

bool placeFile(const QString& source, const QString& folder, const QString& name, int ageSeconds)
{
    const QString target = folder + "/" + name;
    // QFile::copy never overwrites, so an earlier file of that name has to go first.
    QFile::remove(target);
    // The copy inherits the source's permissions; a read-only source would make touch fail to open
    // it.
    return QFile::copy(source, target) && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner) &&
           touch(target, ageSeconds);
}

bool writeFile(const QString& folder, const QString& name, const QByteArray& bytes, int ageSeconds)
{
    QFile file(folder + "/" + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Flushes the bytes first, since a later write would move the modification time again.
    file.close();
    return touch(file.fileName(), ageSeconds);
}

int addSlcTestResin(const QString& name)
{
    ResinSetting r;
    r.name = name;
    r.bindPrinter = "0";
    r.thicknessSetting = {{"0.05", "8", "30", "1", "0"}};
    r.firstThree.type = "firstThree";
    r.firstThree.parameter.exposure = 8.0f;
    r.firstThree.parameter.speed = 3;
    r.firstThree.parameter.liftHeight = 5;
    r.others = r.firstThree;
    r.others.type = "others";
    return TevkSliceSettingManager::getInstance()->getSliceConfigModel()->addResinSetting(r);
}
