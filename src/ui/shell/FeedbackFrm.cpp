/*
 * Builds the feedback dialog, fills its contact fields from the stored company contact, and on
 * submit sends the collected text through the report sender. The dialog closes only when the text
 * was sent or saved. The show-on-exit check box is read from and written to the key-value
 * settings, and OfferFeedbackOnClose reads the same setting to decide whether the form appears
 * when the program closes.
 */
#include "FeedbackFrm.h"

#include "base/ActionGuard.h"
#include "ReportSender.h"
#include "data/Prompt.h"
#include "services/KeyValue.h"
#include "services/SettingKeys.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A message as it is, without the frame ShowInfo puts around its text.
void PlainMessage(const QString& text)
{
    // Passed to SendReportAndTell as its show callback, for the success text and for any failure
    // reply.
    Prompter().Prompt(TPromptKind::Info, text, TPromptButtons::Ok);
}

QLabel* WrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TFeedbackFrm::TFeedbackFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("FeedbackFrm"));
    setWindowTitle(QStringLiteral("用户反馈表"));
    resize(600, 640);

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* thanks = new QLabel(QStringLiteral("感谢"), ClientArea);
    QFont bold = thanks->font();
    bold.setBold(true);
    thanks->setFont(bold);
    layout->addWidget(thanks);
    layout->addWidget(WrappedLabel(QStringLiteral("您安装使用泽诺软件，希望本软件能满足您的要求，并给您的工作带来一份轻松愉快。"), ClientArea));
    layout->addWidget(WrappedLabel(QStringLiteral("为进一步改进和提高本公司产品的质量和售后服务工作，我们殷切期望您对本公司产品的使用情况提出宝贵意见和建议。"), ClientArea));
    layout->addWidget(WrappedLabel(QStringLiteral("请参考以下几个主题发表您的看法或意见："), ClientArea));
    for (const char* theme : {"1.您希望添加哪些新功能", "2.现有功能哪些是做得不够好，需要改进或是无用的，可以删除",
                              "3.与您曾经用过的软件相比较，哪些是值得借鉴的", "4.您希望本公司将来研制哪一类软件",
                              "5.本类软件，您的心理价位是多少", "6.您的需求及其他值得反馈的内容"})
        layout->addWidget(WrappedLabel(QString::fromUtf8(theme), ClientArea));

    m_note = new QPlainTextEdit(ClientArea);
    m_note->setObjectName(QStringLiteral("NoteMemo"));
    // Stretch factor 1 gives the note all the height left over when the dialog is resized.
    layout->addWidget(m_note, 1);

    layout->addWidget(new QLabel(QStringLiteral("请留下您的联系方式(不是必须)"), ClientArea));
    auto* form = new QFormLayout;
    // Each edit is added as a labelled row and returned, so the member can keep it; the object
    // name lets it be found by name.
    auto addEdit = [&](const char* name, const QString& label) {
        auto* edit = new QLineEdit(ClientArea);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(label, edit);
        return edit;
    };
    m_company = addEdit("CompanyEdit", QStringLiteral("用户名称："));
    m_address = addEdit("AddressEdit", QStringLiteral("通信地址："));
    m_zip = addEdit("ZipEdit", QStringLiteral("邮政编码："));
    m_linkman = addEdit("LinkmanEdit", QStringLiteral("联系人："));
    m_tel = addEdit("TelEdit", QStringLiteral("联系电话："));
    m_email = addEdit("EmailEdit", QStringLiteral("E-mail："));
    layout->addLayout(form);

    layout->addWidget(WrappedLabel(QStringLiteral("我们在今后的工作中会充分参考您所给予的宝贵资料，不断地改进我们的产品和服务质量。"), ClientArea));
    layout->addWidget(WrappedLabel(QStringLiteral("如果您对我们的产品感到满意，请向您的朋友推荐。"), ClientArea));
    layout->addWidget(WrappedLabel(QStringLiteral("再次表达我们的谢意！"), ClientArea));

    m_showOnExit = new QCheckBox(QStringLiteral("退出系统时请显示此反馈表单"), ClientArea);
    m_showOnExit->setObjectName(QStringLiteral("ShowOnExitCheck"));
    layout->addWidget(m_showOnExit);

    BtnOk->setText(QStringLiteral("提交(&S)"));

    // The check box starts unchecked when the setting is missing, since the default passed is
    // false; the contact fields are prefilled so the operator only has to correct them.
    RunAction([&] {
        m_showOnExit->setChecked(TKeyValue::GetBool(SettingKey::ShowFeedback, false));
        const TFeedbackInfo contact = CompanyContact();
        m_company->setText(contact.Company);
        m_address->setText(contact.Address);
        m_zip->setText(contact.Zip);
        m_linkman->setText(contact.Linkman);
        m_tel->setText(contact.LinkTel);
    });
    // Only the operator's click is stored, not the state set above.
    connect(m_showOnExit, &QCheckBox::clicked, this, [](bool checked) {
        RunAction([checked] { TKeyValue::SetValue(SettingKey::ShowFeedback, checked); });
    });
}

TFeedbackInfo TFeedbackFrm::Info() const
{
    TFeedbackInfo info;
    info.Company = m_company->text();
    info.Address = m_address->text();
    info.Zip = m_zip->text();
    info.Linkman = m_linkman->text();
    info.LinkTel = m_tel->text();
    info.Email = m_email->text();
    info.Note = m_note->toPlainText();
    return info;
}

void TFeedbackFrm::accept()
{
    bool done = false;
    // done becomes true only when the text was sent or saved to a file; on a failed send the
    // message is shown and the dialog stays open with everything typed still in place.
    RunAction([&] {
        done = SendReportAndTell(this, FeedbackText(Info()), QStringLiteral("用户反馈.txt"),
                                 QStringLiteral(":) 反馈成功！谢谢您的支持！"), PlainMessage);
    });
    if (done)
        TADlgFrm::accept();
}

bool OfferFeedbackOnClose(QWidget* parent)
{
    bool show = false;
    // A missing setting counts as false, so the form is offered only when the operator asked for
    // it.
    RunAction([&] { show = TKeyValue::GetBool(SettingKey::ShowFeedback, false); });
    if (!show)
        return false;
    TFeedbackFrm frm(parent);
    // Runs modally; true is returned whatever the operator does in the form, because it was shown.
    frm.exec();
    return true;
}
