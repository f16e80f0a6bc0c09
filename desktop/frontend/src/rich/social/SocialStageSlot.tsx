// The social panel on the side stage, over the page's social drafts.
import type { StageSlotProps } from "../stageSlot";
import { useSocialDraftPanel, type SocialDraftStore } from "./socialDrafts";
import { SocialPanel } from "./SocialPanel";

export function SocialStageSlot({ core, accessToken, locale }: StageSlotProps<SocialDraftStore>) {
  const social = useSocialDraftPanel(core);
  return <SocialPanel social={social} accessToken={accessToken} locale={locale} onClose={() => social.closePanel()} />;
}
