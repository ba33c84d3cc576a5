#pragma once

#include <QObject>
#include <functional>

class QAction;
class QWidget;
class TClientSet;
class TCorpEditorFrm;
class TDataSet;
class TSupplierSet;
class TWareEditorFrm;
class TWareSet;
struct TCorpFields;

// Add, change and delete of suppliers or clients, for the windows that show them: each action
// checks its right, runs the editor (owned by `PopForm`) and saves into `ListSet`.
class TCorpActionList : public QObject {
    Q_OBJECT
public:
    QAction* ActionAdd;
    QAction* ActionEdit;
    QAction* ActionDelete;
    QWidget* PopForm = nullptr;

    void Add();
    void Change();
    void Remove();

protected:
    TCorpActionList(QObject* parent, int right, TDataSet* dataSet, TCorpFields* fields);
    virtual TCorpEditorFrm* makeEditor() = 0;
    virtual void save() = 0;
    virtual void remove() = 0;
    virtual QString addCaption() const { return QString(); }
    virtual QString editCaption() const { return QString(); }

private:
    void copyIn(TCorpEditorFrm& e) const;
    void copyOut(TCorpEditorFrm& e);
    int m_right;
    TDataSet* m_ds;
    TCorpFields* m_fields;
};

class TSupplierActionList : public TCorpActionList {
    Q_OBJECT
public:
    TSupplierActionList(TSupplierSet* set, QWidget* popForm, QObject* parent = nullptr);
    TSupplierSet* ListSet;

protected:
    TCorpEditorFrm* makeEditor() override;
    void save() override;
    void remove() override;
};

class TClientActionList : public TCorpActionList {
    Q_OBJECT
public:
    TClientActionList(TClientSet* set, QWidget* popForm, QObject* parent = nullptr);
    TClientSet* ListSet;

protected:
    TCorpEditorFrm* makeEditor() override;
    void save() override;
    void remove() override;
    QString addCaption() const override;
    QString editCaption() const override;
};

// Add, change and delete of wares. With `Continuous` an add repeats the editor until it is
// cancelled, keeping the class of the ware before.
class TWareActionList : public QObject {
    Q_OBJECT
public:
    TWareActionList(TWareSet* set, QWidget* ownerFrm, QObject* parent = nullptr);

    QAction* ActionAdd;
    QAction* ActionEdit;
    QAction* ActionDelete;
    TWareSet* ListSet;
    QWidget* OwnerFrm;
    bool Continuous = false;
    // The class chosen where the list is shown (its class tree); a new ware starts in it.
    std::function<QString()> ChosenClass;

    void Add();
    void Change();
    void Remove();

private:
    void store(TWareEditorFrm& e);
};
