#include "engine/CustomBreakPoint.h"

void TCustomBreakPoint::SetPassCount(int passCount)
{
    m_passCount = passCount;
    m_passCounter = passCount;
}

bool TCustomBreakPoint::CountPass()
{
    --m_passCounter;
    if (m_passCounter <= 0) {
        m_passCounter = m_passCount;
        return true;
    }
    return false;
}

TKyBreakPoint::TKyBreakPoint(TCustomUnit* unit, int line)
{
    SetUnitHandle(unit);
    SetLine(line);
}
