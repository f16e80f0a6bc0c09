// The trip panel on the side stage, over the page's trip core.
import type { StageSlotProps } from "../stageSlot";
import { useTripPanel } from "./tripPanel";
import { TripPanel } from "./TripPanel";

export function TripStageSlot({ stores, accessToken, locale }: StageSlotProps) {
  const travel = useTripPanel(stores.trip);
  return <TripPanel travel={travel} locale={locale} accessToken={accessToken} onClose={travel.closePanel} />;
}
