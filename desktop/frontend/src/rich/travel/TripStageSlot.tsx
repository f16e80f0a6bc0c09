// The trip panel on the side stage, over the page's trip core.
import type { StageSlotProps } from "../stageSlot";
import { useTripPanel, type TripPanelCore } from "./tripPanel";
import { TripPanel } from "./TripPanel";

export function TripStageSlot({ core, accessToken, locale }: StageSlotProps<TripPanelCore>) {
  const travel = useTripPanel(core);
  return <TripPanel travel={travel} locale={locale} accessToken={accessToken} onClose={travel.closePanel} />;
}
