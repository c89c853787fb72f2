/*
 * Holds the fixed table of menu items that open import windows. Rows belonging to one menu stand
 * together, and their order is the order of the items in that menu. A row gives the names of menu
 * and item, two captions, the BizType and the kind of window. The fields after those keep the
 * defaults of the struct, so each row here is visible, has no shortcut and carries no command of
 * its own. Rows without a name act as separators.
 */
#include "WindowMenuItems.h"

namespace WindowMenuItems {

// The list is built on the first call and the same object is handed out on every later one, so a
// caller may keep the reference, or a pointer to a row, while the program runs. C++ builds a local
// static once even when several threads make the first call together. The list is const: a menu is
// changed in the rows below, not at run time.
const QList<WindowMenuItem> &all()
{
    using W = WindowMenuItem::Window;
    // Fields are filled by position: menu, name, menuCaption, windowCaption, bizType, window. A
    // new struct field must come after these, or the rows shift. The menu caption carries a number
    // and usually an & before the access key, the window caption has neither: "&1. Maintain
    // Account..." opens "Maintain Account...". The 8A and 8B items have no & and so no access key.
    // A separator still needs its menu name, which is what places it; its window value merely
    // fills the sixth position and means nothing.
    static const QList<WindowMenuItem> items {
        {QStringLiteral("dxbsi_GL"), QStringLiteral("dxbb_GLAcc"), QStringLiteral("&1. Maintain Account..."), QStringLiteral("Maintain Account..."), QStringLiteral("GL_ACC"), W::TableSingleGLAcc},
        {QStringLiteral("dxbsi_Customer"), QStringLiteral("dxbb_Customer"), QStringLiteral("&1. Maintain Customer..."), QStringLiteral("Maintain Customer..."), QStringLiteral("AR_CUSTOMER"), W::TableMultiARAP},
        {QStringLiteral("dxbsi_Customer"), QStringLiteral("dxbb_AR_DP"), QStringLiteral("&8. Customer Deposit..."), QStringLiteral("Customer Deposit..."), QStringLiteral("AR_DP"), W::TableSingle},
        {QStringLiteral("dxbsi_Customer"), QStringLiteral("dxbb_ARDPRefund"), QStringLiteral("8A. Customer Deposit - Refund..."), QStringLiteral("Customer Deposit - Refund..."), QStringLiteral("AR_DPDTL_REFUND"), W::TableSingle},
        {QStringLiteral("dxbsi_Customer"), QStringLiteral("dxb_ARDPForfeit"), QStringLiteral("8B. Customer Deposit - Forfeit..."), QStringLiteral("Customer Deposit - Forfeit..."), QStringLiteral("AR_DPDTL_FORFEIT"), W::TableSingle},
        {QStringLiteral("dxbsi_Supplier"), QStringLiteral("dxbb_Supplier"), QStringLiteral("&1. Maintain Supplier..."), QStringLiteral("Maintain Supplier..."), QStringLiteral("AP_SUPPLIER"), W::TableMultiARAP},
        {QStringLiteral("dxbsi_Supplier"), QStringLiteral("dxbb_APSI"), QStringLiteral("&8. Supplier Deposit..."), QStringLiteral("Supplier Deposit..."), QStringLiteral("AP_SI"), W::TableSingle},
        {QStringLiteral("dxbsi_Supplier"), QStringLiteral("dxbb_APSIRefund"), QStringLiteral("8A. Supplier Deposit - Refund..."), QStringLiteral("Supplier Deposit - Refund..."), QStringLiteral("AP_SIDTL_REFUND"), W::TableSingle},
        {QStringLiteral("dxbsi_Supplier"), QStringLiteral("dxbb_APSIForfeit"), QStringLiteral("8B. Supplier Deposit - Forfeit..."), QStringLiteral("Supplier Deposit - Forfeit..."), QStringLiteral("AP_SIDTL_FORFEIT"), W::TableSingle},
        {QStringLiteral("dxbsi_Sales"), QStringLiteral("dxbb_SL_PT"), QStringLiteral("&8. Points..."), QStringLiteral("Points..."), QStringLiteral("Sales.Points.OPF"), W::TableSingle},
        {QStringLiteral("dxbsi_Stock"), QStringLiteral("dxbbStockGroup"), QStringLiteral("&1. Maintain Stock Group..."), QStringLiteral("Maintain Stock Group..."), QStringLiteral("ST_GROUP"), W::TableSingle},
        {QStringLiteral("dxbsi_Stock"), QStringLiteral("dxbb_ST_Item"), QStringLiteral("&2. Maintain Stock Item..."), QStringLiteral("Maintain Stock Item..."), QStringLiteral("ST_ITEM"), W::TableMultiST},
        {QStringLiteral("dxbsi_Stock"), {}, {}, {}, {}, W::TableSingle},
        {QStringLiteral("dxbsi_Stock"), QStringLiteral("dxbb_STCategory"), QStringLiteral("&3. Maintain Stock Category..."), QStringLiteral("Maintain Stock Category..."), QStringLiteral("ST_CATEGORY"), W::TableSingle},
        {QStringLiteral("dxbsi_Stock"), QStringLiteral("dxbb_PriceTag"), QStringLiteral("&4. Maintain Stock Price Tag..."), QStringLiteral("Maintain Stock Price Tag..."), QStringLiteral("ST_PRICETAG"), W::TableSingle},
        {QStringLiteral("dxbsi_Stock"), QStringLiteral("dxbb_STLocation"), QStringLiteral("&6. Maintain Location..."), QStringLiteral("Maintain Location..."), QStringLiteral("ST_LOCATION"), W::TableSingle},
        {QStringLiteral("dxbsi_Stock"), QStringLiteral("dxbb_STMatrix"), QStringLiteral("&8. Maintain Stock Item Matrix Profile..."), QStringLiteral("Maintain Stock Item Matrix Profile..."), QStringLiteral("ST_ITEM_MATRIX"), W::TableSingle},
        {QStringLiteral("dxbsi_Tools"), QStringLiteral("dxbb_Agent"), QStringLiteral("&1. Maintain Agent..."), QStringLiteral("Maintain Agent..."), QStringLiteral("AGENT"), W::TableSingle},
        {QStringLiteral("dxbsi_Tools"), QStringLiteral("dxbb_Area"), QStringLiteral("&2. Maintain Area..."), QStringLiteral("Maintain Area..."), QStringLiteral("AREA"), W::TableSingle},
        {QStringLiteral("dxbsi_Tools"), QStringLiteral("dxbb_Terms"), QStringLiteral("&3. Maintain Terms..."), QStringLiteral("Maintain Term..."), QStringLiteral("TERMS"), W::TableSingle},
        {QStringLiteral("dxbsi_Tools"), QStringLiteral("dxbb_Project"), QStringLiteral("&5. Maintain Project..."), QStringLiteral("Maintain Project..."), QStringLiteral("PROJECT"), W::TableSingle},
        {QStringLiteral("dxbsi_Tools"), QStringLiteral("dxbb_CompCategory"), QStringLiteral("&6. Maintain Company Category..."), QStringLiteral("Maintain Company Category..."), QStringLiteral("COMPANYCATEGORY"), W::TableSingle},
        {QStringLiteral("dxbsi_Tools"), QStringLiteral("dxbb_Tariff"), QStringLiteral("&7. Maintain Tariff..."), QStringLiteral("Maintain Tariff..."), QStringLiteral("MISC.TARIFF.OPF"), W::TableSingle},
        {QStringLiteral("dxbsi_Tools"), QStringLiteral("dxbb_Shipper"), QStringLiteral("&8. Maintain Shipper..."), QStringLiteral("Maintain Shipper..."), QStringLiteral("MISC.SHIPPER.OPF"), W::TableSingle},
        {QStringLiteral("dxbsi_Tools"), {}, {}, {}, {}, W::TableSingle},
    };
    return items;
}

} // namespace WindowMenuItems
