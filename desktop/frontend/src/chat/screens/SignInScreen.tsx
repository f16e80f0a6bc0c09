// The window while nobody is signed in: the sidebar with its sign-in panel, and the headline alone in
// the middle of the chat area.
import { AuthPrismHeadline } from "../../look/wallpaper/AuthPrismHeadline";
import { SidebarFrame } from "./SidebarFrame";
import type { ScreenProps } from "../../screens/screen";

export default function SignInScreen({ t }: ScreenProps) {
  return (
    <>
      <SidebarFrame t={t} />
      <main className="main-viewport main-viewport--chat">
        <div className="chat-stage">
          <div className="center-hero-chat">
            <AuthPrismHeadline />
          </div>
        </div>
      </main>
    </>
  );
}
