// The map panel on the side stage: the finished map the page's map panel holds.
import type { StageSlotProps } from "../stageSlot";
import { useMapPanel, type MapPanelStore } from "./mapPanelStore";
import { MapPanel } from "./MapPanel";

export function MapStageSlot({ core, locale }: StageSlotProps<MapPanelStore>) {
  const map = useMapPanel(core);
  return map.artifact ? <MapPanel artifact={map.artifact} locale={locale} language={locale} onClose={() => map.closePanel()} /> : null;
}
