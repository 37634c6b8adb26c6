/*
 * Turns a page number from the preview into an OnPrint call.
 */
#include "report/view/kvqrpreview.h"

#include "report/view/kvqrview.h"
#include "ui/kvprintjob.h"

CKvqrPreviewDlg::CKvqrPreviewDlg(CKvqrView* view, QPrinter* printer, int pages, QWidget* parent)
    : CKvPreviewDlg(
          printer, pages,
          [view](CKvPrintDC* pDC, int page) {
            // A fresh info suffices, as OnPrint reads only m_nCurPage.
            CKvPrintInfo info;
            info.m_nCurPage = page;
            view->OnPrint(pDC, &info);
          },
          parent) {}
