// The pictures on the report window's tool bar and zoom menu, drawn rather than shipped as files.
#pragma once

#include <QIcon>

enum TPreviewIcon
{
    piPageSetup,
    piPrinterSetup,
    piPrint,
    piSavePdf,
    piPrintableArea,
    piZoomIn,
    piZoomOut,
    piActualSize,
    piPageWidth,
    piPageHeight,
    piWholePage,
    piFirstPage,
    piPreviousPage,
    piNextPage,
    piLastPage,
};

QIcon PreviewIcon(TPreviewIcon icon);
