// The social panel on the side stage, over the page's social drafts.
import type { StageSlotProps } from "../stageSlot";
import { useSocialDraftPanel } from "./socialDrafts";
import { SocialPanel } from "./SocialPanel";

export function SocialStageSlot({ stores, accessToken, locale }: StageSlotProps) {
  const social = useSocialDraftPanel(stores.social);
  return <SocialPanel social={social} accessToken={accessToken} locale={locale} onClose={() => social.closePanel()} />;
}
